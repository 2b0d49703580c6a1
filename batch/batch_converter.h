#pragma once

#include "batch/batch_run.h"
#include "engine/case_modes.h"

#include <functional>

namespace lettrova {

// What the run does with one file once its mode and output path are known. RunBatch(view)
// converts with the engine; the command line's dry run lists the pair instead.
using BatchConverter =
    std::function<void(CaseMode mode, const QString &inputPath, const QString &outputPath)>;

// Calls ConvertToUpper, ConvertToLower, ConvertToProper or ConvertToSentence by mode.
void ConvertWithEngine(CaseMode mode, const QString &inputPath, const QString &outputPath);

// RunBatch with every conversion handed to `convert`; steps, progress and reports unchanged.
BatchResult RunBatch(BatchView &view, const BatchConverter &convert);

} // namespace lettrova
