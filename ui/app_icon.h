#pragma once

#include <QIcon>

namespace lettrova {

// The application icon, drawn at start-up: a capital and a small letter on a blue tile.
QIcon ApplicationIcon();

} // namespace lettrova
