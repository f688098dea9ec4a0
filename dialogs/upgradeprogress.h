// What the upgrade dialog and its workers share across threads: the dialog
// that receives progress, the erase option of a run, and the progress
// callback the workers hand to every image write. Kept apart from both so
// that the workers never call into the dialog's file.
#ifndef DIALOGS_UPGRADEPROGRESS_H
#define DIALOGS_UPGRADEPROGRESS_H

#include <atomic>

class UpgradeDlg;

// The open upgrade dialog, for the progress callback on the worker thread;
// null while none exists.
extern std::atomic<UpgradeDlg*> g_upgradeDlg;
// The erase option of the run that is starting: 1 "升级并清除", 0 "仅升级".
extern std::atomic<int> g_upgradeEraseFlag;

// The tProgressFn of every image write: emits si_progress on g_upgradeDlg.
// Runs on the worker thread.
void otaProgressCallback(int percent);

#endif
