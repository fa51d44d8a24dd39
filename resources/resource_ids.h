// Identifiers of the resources in vyr_patcher.rc, shared by the script and the code that loads them.
#pragma once

#define VYR_ICON_APP 1
#define VYR_RCDATA_BACKGROUND 101
#define VYR_RCDATA_EMBLEM 102
