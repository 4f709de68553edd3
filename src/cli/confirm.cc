/*
 * Asks on the console for a single key and turns it into a yes or no, a negative key code counting
 * as no.
 */
#include "cli/confirm.h"

#include <cstdio>

#include "base/text.h"
#include "platform/console.h"

bool confirm_run() {
  std::FILE* out = platform::out();
  std::fputs("\n\nOkay to continue? ", out);
  std::fflush(out);
  int key = platform::read_key(true);
  std::fputs("\n", out);
  if (key < 0 || upper_ascii(char(key)) != 'Y') {
    std::fputs("\nOperation aborted.\n", out);
    std::fflush(out);
    return false;
  }
  return true;
}
