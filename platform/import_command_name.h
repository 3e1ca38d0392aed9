// The name vgalab-import goes by in its usage line and its hints: the command
// its user typed. The launcher runs it as ./vgalab import and says so in this
// variable; both link the platform, so the name lives here.
#pragma once

namespace picture_import {

constexpr const char* kCommandNameVariable = "VGALAB_IMPORT_COMMAND";
constexpr const char* kOwnCommandName = "vgalab-import";

}  // namespace picture_import
