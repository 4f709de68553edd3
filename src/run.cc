#include "run.h"

#include <cstdio>

#include "areas/update.h"
#include "cli/dialogue.h"
#include "cli/settings.h"
#include "desclist/desc_list.h"
#include "exit_status.h"
#include "export/index.h"
#include "platform/console.h"
#include "platform/files.h"

int run_korvane(int argc, const char* const* argv) {
  std::FILE* out = platform::out();
  if (argc <= 1) {
    show_usage();
    return kExitStopped;
  }

  RunSettings settings;
  parse_arguments(argc, argv, &settings);
  if (!check_settings(settings)) {
    std::fflush(out);
    return kExitStopped;
  }
  show_summary(settings);
  if (!confirm_run()) {
    return kExitStopped;
  }

  platform::ByteFile config;
  if (!open_config_file(settings, &config)) {
    std::fflush(out);
    return kExitStopped;
  }
  DescList list;
  bool use_list = !settings.list_path.empty();
  if (use_list && !open_desc_list(settings, &list)) {
    std::fflush(out);
    return kExitStopped;  // `config` closes unchanged
  }

  bool clean = run_update_phase(settings, config, use_list ? &list : nullptr);
  clean = rebuild_derived_files(settings, config) && clean;

  // Orderly end: everything written reaches the disk before the status says
  // so.  The list was read whole and closed when it was opened.
  std::string err;
  if (!config.sync(&err) || !config.close(&err)) {
    std::fprintf(out, "\nError writing %s: %s\n", settings.config_path.c_str(),
                 err.c_str());
    clean = false;
  }
  std::fflush(out);
  return clean ? kExitSuccess : kExitProblem;
}
