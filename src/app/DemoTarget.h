#pragma once

#include <memory>

class CKelvraDlg;
class CVexloDlg;
class DeviceSimulator;

// "kelvra --demo": the device simulator plays a 12-channel target with noise
// inside the program, and the debugging page is shown with its port filled in
// and "外部供电" chosen, so that "开始调试" alone starts a run. Null when no
// pseudo-terminal can be had.
std::unique_ptr<DeviceSimulator> StartDemoTarget();
void PrepareDemoPage(CKelvraDlg &dlg, DeviceSimulator &target);

// The demo's presses, as a person at the bench would make them: while no key
// test runs, one key after the other every few seconds, for as long as the
// page lives; when the key test asks for a key, that key, after a moment
// (0.5 to 1.5 s), held long enough to count. A key test can so be started at
// any time and follows its own prompts.
void PressKeysForDemo(CVexloDlg &page, DeviceSimulator &target);
