// The support library's message boxes go through one callback, so that the
// GUI can show a real box and the command line can print to standard error.
#pragma once

#include <functional>
#include <string>

namespace kestrov {

using MessageBoxHandler = std::function<void(const std::string& text, const std::string& caption)>;

// Installs the handler; an empty one restores the default (standard error).
void SetMessageBoxHandler(MessageBoxHandler handler);
void ShowMessageBox(const std::string& text, const std::string& caption);

}  // namespace kestrov
