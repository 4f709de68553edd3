// The names of the temporary files an Env makes: a template whose last six
// characters, XXXXXX, are filled in with random letters and digits, as
// mkostemp(3) fills them.
#pragma once

#include <string>

namespace platform {

// Whether `name` ends in the six X's to fill in.
bool is_temp_template(const std::string& name);

// `name` with its last six characters replaced by random ones, another
// choice at each call.
std::string filled_temp_name(const std::string& name);

}  // namespace platform
