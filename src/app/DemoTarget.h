#pragma once

#include <memory>

class CKelvraDlg;
class DeviceSimulator;

// "kelvra --demo": the device simulator plays a 12-channel target with noise
// and key presses inside the program, and the debugging page is shown with its
// port filled in and "外部供电" chosen, so that "开始调试" alone starts a run.
// The presses go round the twelve keys, three presses each, five seconds
// apart, from 20 s after start, so that a key test started in the first
// quarter minute can follow them. Null when no pseudo-terminal can be had.
std::unique_ptr<DeviceSimulator> StartDemoTarget();
void PrepareDemoPage(CKelvraDlg &dlg, const DeviceSimulator &target);
