#pragma once

struct Works;

// The edit handlers behind ModifyParameter, by the kind of entry; each takes the operation
// (EditOperation) and returns ModifyParameter's result.
int EditRemoteMode(Works& works, int operation);          // EditRemote.cpp, entry 8
int EditAddress(Works& works, int index, int operation);  // EditAddress.cpp, entries 9..12
int EditFactoryDefault(Works& works, int operation);      // EditActions.cpp, entry 25
int EditOffHw(Works& works, int operation);               // EditActions.cpp, entry 27
int EditFwUpdate(Works& works, int operation);            // EditActions.cpp, entry 28
int EditUiUpdate(Works& works, int operation);            // EditActions.cpp, entry 29
int EditRemoteService(Works& works, int operation);       // EditActions.cpp, entry 30
