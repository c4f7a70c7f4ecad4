#pragma once
// What the screenshot programs share: the output folder from the command line, the
// application styled as start-up styles it, and saving a widget's picture.

#include <QDir>
#include <QWidget>

#include <optional>

namespace screenshots {

// The output folder named by the only argument (created if missing), or nothing after a usage
// message. Sets the identity, font pool and style sheet of the running application.
std::optional<QDir> prepare(int argc, char* argv[], const char* program);

// Saves the widget's picture as NAME in the folder and prints the path; false when it cannot.
bool save(QWidget& widget, const QDir& folder, const char* name);

// Runs the event loop for the given time, so animations and layouts reach the moment to show.
void settle(int ms);

}  // namespace screenshots
