// The build number linked into the programs (res/version.bin), read the same
// way by quorvex and by the updater.
#pragma once

// The embedded build number (four bytes, little endian); -1 when the file is
// not embedded or shorter than four bytes. The embedded files must have been
// registered (RegisterEmbeddedResources).
int EmbeddedBuildNumber();
