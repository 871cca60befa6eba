// The numbers of the application's tools, which the editing tools select
// through TToolHost::selectMode. The table of what each tool is (its menu
// tag, text and hot key) lives with the application in app/AppTool.h.
#pragma once

enum TAppTool : int {
    toolDefault = 0,
    toolDevice = 1,   // build a device type chosen in the device chooser
    toolWire = 2,
    toolDiode = 3,
    toolMove = 4,
    toolCaption = 5,
    toolInvert = 6,
    toolRemove = 7,
    toolIC = 8,   // the IC tool, working on the board in default mode
    toolCount = 9
};
