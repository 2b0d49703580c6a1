#pragma once

#include "cli/cli_input_list.h"
#include "cli/cli_options.h"

#include <vector>

namespace lettrova::cli {

enum ExitStatus { kAllConverted = 0, kSomeFailed = 1, kNothingRun = 2 };

// The output path of an item: the item itself in place; else DIR/NAME, or with the tree kept
// DIR/PATH-BELOW-THE-FOLDER for a file found under a folder argument. Bytes, as given.
QByteArray OutputPathOf(const CliItem &item, const CliOptions &options);

// The run over the list: every file converted as the options say, with progress and one line
// per failure on standard error. Returns the exit status.
int RunList(const std::vector<CliItem> &list, const CliOptions &options, bool showProgress);

// The dry run: INPUT<TAB>OUTPUT per file (or a unified diff with --diff) on standard output.
int PrintDryRun(const std::vector<CliItem> &list, const CliOptions &options);

} // namespace lettrova::cli
