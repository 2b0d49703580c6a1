#pragma once

#include "test_files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// Small helpers for the engine's file tests.
namespace engine_test {

using lettrova::testing::ReadFile;
using lettrova::testing::WriteBytes;

// Every name in a folder, hidden ones included, so a left-over temporary file shows.
using lettrova::testing::NamesIn;

} // namespace engine_test
