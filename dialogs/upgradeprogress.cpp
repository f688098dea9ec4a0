/*
 * Holds the shared dialog pointer and erase flag, and forwards worker progress to that dialog.
 */
#include "dialogs/upgradeprogress.h"

#include "dialogs/upgradedlg.h"

std::atomic<UpgradeDlg*> g_upgradeDlg{nullptr};
std::atomic<int> g_upgradeEraseFlag{0};

void otaProgressCallback(int percent) {
    if (UpgradeDlg* dlg = g_upgradeDlg.load())
        emit dlg->si_progress(percent);
}
