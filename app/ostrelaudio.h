// The main window: opens the product API for the chosen model, owns the HID
// reader and the worker thread, links the processor behind the progress dialog
// and carries the channel strips, menus and controls of the form.
#ifndef APP_OSTRELAUDIO_H
#define APP_OSTRELAUDIO_H

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QScopedPointer>
#include <QString>
#include <QWidget>

#include "ui_ostrelaudio.h"

class QAction;
class QIcon;
class QActionGroup;
class QMenu;
class QThread;
class QTimer;
class QTranslator;
class ChannelFrame;
class ChannelLab;
class DeviceWatcher;
class EqCtrlWidget;
class HidReadThread;
class JMScreenDlg;
class LinkProcessDlg;
class MsgWorker;
class NoDevInfoDlg;

// The form class of the window, as the form compiler names it.
class OstrelAudioForm : public Ui_OstrelAudioClass {};

// Send callback handed to the product API (any thread): queues the frame to the
// worker; -2 once the window has begun to go away.
int devSendCallback(void* user, const uint8_t* frame, int length);
// Device-report callback (reader thread): codes 2 and 4 become queued signals.
void devReportCallback(int code, void* data);

class OstrelAudio : public QWidget {
    Q_OBJECT
public:
    explicit OstrelAudio(QWidget* parent = nullptr);
    ~OstrelAudio() override;

    void refreshChannelStrips();
    void showErrorDialog(int code);
    void refreshSpeakerPhase();
    void showSpeakerPhase(int kind);

    // Refreshes from the product API's cached settings (channel selection and refresh).
    void refreshAllFromDevice();
    // The mix and input sources, main volume, sound effect and joint.
    void refreshSystemControls();
    void selectChannel(int channel);
    void refreshInputSource();
    void refreshMainVolume();
    void refreshMusicEffect();
    void refreshJoint();
    void refreshGain(int channel);
    void refreshChannel(int channel);
    void setEqWidgetsType(int type);
    ChannelFrame* findChannelFrame(int channel);
    ChannelLab* findChannelLab(int id);
    EqCtrlWidget* findEqCtrlWidget(int band);
    EqCtrlWidget* findSelectedEqCtrlWidget();
    ChannelFrame* findJointPartnerFrame(int channel);

    // System controls and the data lock.
    bool checkDataLocked();
    void showLockScreen();
    void updateMixSourceItems(int index);

    void restoreNormalLayout();
    void loadPathInfo();
    void savePathInfo();

    // Seams for tests: what the window holds.
    OstrelAudioForm* form() { return ui.data(); }
    int linkStateValue() const { return linkState; }
    NoDevInfoDlg* errorDialog() const { return errorBox; }
    NoDevInfoDlg* linkErrorDialog() const { return linkErrorBox; }
    QTimer* reconnectTimerObject() const { return reconnectTimer; }
    MsgWorker* workerObject() const { return worker; }
    QThread* workerThreadObject() const { return workerThread; }
    HidReadThread* readerThreadObject() const { return readerThread; }
    DeviceWatcher* deviceWatcher() const { return watcher; }
    QList<QMenu*> menus() const { return {sceneMenu, optionMenu, effectMenu}; }
    QActionGroup* reverseGroup() const { return carbackGroup; }
    QActionGroup* vocalGroup() const { return voiceGroup; }
    QActionGroup* languageGroup() const { return langGroup; }
    QActionGroup* effectGroup() const { return soundGroup; }
    QAction* lockAction() const { return optJmAct; }

    // Channel controls, selection and refresh: what tests read of their state.
    bool eqActiveValue() const { return eqActive; }
    int hpfSlopeValue() const { return hpfSlope; }
    int lpfSlopeValue() const { return lpfSlope; }
    float lastPhaseAngleValue() const { return lastPhaseAngle; }

signals:
    void si_dev_write(QByteArray ba);
    void si_tdsp_dev_link(int link, quint64 attempt);
    void si_factory_reset();
    void si_bqf_valueChanged();
    void si_xover_valueChange();
    void si_sourceReport();
    void si_mainvolReport();
    void si_DalayReadData();
    void si_load_local_preset(QString fileName);
    void si_save_local_preset();
    void si_load_wholescene_preset(QString fileName);
    void si_save_wholescene_preset();

public slots:
    void sl_open_hid();
    void sl_linked();
    void sl_hid_linkRes(bool res);
    void sl_tdsp_dev_link_ret(int ret);
    void sl_setValue_error(int errorId);

    // Menu slots.
    void sl_load_dev_preset_scene();
    void sl_saveas_dev_preset_scene();
    void sl_load_local_preset_scene();
    void sl_saveas_local_preset_scene();
    void sl_load_total_preset_scene();
    void sl_saveas_total_preset_scene();
    void sl_simplified_chinese();
    void sl_traditonal_chinese();
    void sl_english();
    void sl_reverSource_show();
    void sl_noisegate_show();
    void sl_reset_show();
    void sl_inputVol_show();
    void sl_boot_default_rs_show();
    void sl_master_attenution_show();
    void sl_on_off_show();
    void sl_powersave_show();
    void sl_JMValue_show();
    void sl_upgrade();
    void sl_about_show();
    void sl_update_path(QString pathName);
    void sl_normal();
    void sl_bass();
    void sl_classic();
    void sl_jazz();
    void sl_pop();
    void sl_rock();

    // Strips, labels, plot and band columns.
    void sl_channelFrame_pressed(int channel_id);
    void sl_exclusive_channel_type_change(int indexType, int speakerType, int selected);
    void sl_channelLab_pressed(int channel_id, bool isPressed);
    void sl_channelHornLab_pressed(int idx, int type);
    void sl_timer_update_eqPlot(int channel_id, int bqfID, int enable, int type, float freq, float Q,
                                float gain);
    void sl_bqf_selected(int band);
    void sl_bqf_valueChange(int eq_enable, int bqfid, int enable, int type, float freq, float gain, float q);
    void sl_bqf_timer_valueChange(int eq_enable, int bqfid, int enable, int type, float freq, float gain,
                                  float q);
    void sl_xover_valueChange(int enable, int type, int func, float freq, int slope);
    void sl_xover_timer_valueChange(int enable, int type, int func, float freq, int slope);
    void sl_bqf_recovery(bool on);
    void sl_set_eq_type(int type);
    // Plot and band-column glue: declared for callers, connected by nothing.
    void sl_update_eq_widget(short channel_id);
    void sl_update_hpass_widget(short channel_id);
    void sl_update_lpass_widget(short channel_id);

private slots:
    // Connected by name when the form is set up.
    void on_minBtn_clicked();
    void on_maxBtn_clicked();
    void on_closeBtn_clicked();
    void on_matrixBtn_clicked();
    void on_DelayBtn_clicked();
    void on_audioSourceCom_currentIndexChanged(int index);
    void on_outResetBtn_clicked();
    void on_jointTestBtn_toggled(bool checked);
    void on_totalVolumeDSB_valueChanged(double value);
    void on_totalMuteBtn_toggled(bool checked);
    void on_totalVlumeHSlider_valueChanged(int value);
    void on_matrixSourceCom_currentIndexChanged(int index);
    void on_linkBtn_clicked();
    void on_phaseBtn_toggled(bool checked);
    void on_channelGainDSB_valueChanged(double value);
    void on_channelMuteBtn_toggled(bool checked);
    void on_channelVolumeHSlider_valueChanged(int value);
    void on_hFreqSpin_valueChanged(int value);
    void on_hTypeCom_currentIndexChanged(int index);
    void on_hOctCom_currentIndexChanged(int index);
    void on_lFreqSpin_valueChanged(int value);
    void on_lTypeCom_currentIndexChanged(int index);
    void on_lOctCom_currentIndexChanged(int index);
    void on_balanceBtn1_toggled(bool checked);
    void on_balanceBtn2_toggled(bool checked);
    void on_balanceBtn2_clicked();
    void on_balanceResetBtn_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend void devReportCallback(int code, void* data);

    void initWindow();
    void buildChannelStrips6();
    void buildChannelStrips8();
    void buildChannelStrips10();
    void buildChannelStrips12();
    void buildChannelStrips16();
    void buildStrips(int count, int orient, int columns, bool expanding, int lastVisibleLabel);
    void initMenus();
    void initConnections();
    void onPhaseValueChanged(double value);
    void onSourceReport();
    void onLinkFinished(int code);
    void onDeviceArrived(int vendor, int product);
    void onDeviceRemoved(int vendor, int product);
    void endLinkAttempt();
    void closeAfterGoodbye();
    void runNotice(NoDevInfoDlg* box);
    void toggleMaximized();
    // Sets every text the code (not the form) gives, in the current language.
    void retranslateTexts();
    // Scene files: one operation behind its progress dialog, and its end.
    void runSceneOperation(int type, const QString& fileName);
    void startSceneOperation(int type, QString& lastPath, const QString& fileName);
    void onSceneFinished(LinkProcessDlg* dlg, int type, int code);
    void endSceneOperation(LinkProcessDlg* dlg, int code);

    // System controls and the data lock: helpers.
    void placeLockScreen();
    void showCarbackVolume(int volume);
    void showVoiceLevel(int level);
    void runFactoryReset();
    void applyMusicEffect(int effect);
    void reapplyRoles();
    void onCarbackChosen(int value);
    void onVoiceChosen(int level);
    void showCentred(QWidget* editor);
    void writeMainVolume(float db, int mute);

    QScopedPointer<OstrelAudioForm> ui;
    HidReadThread* readerThread = nullptr;
    QThread* workerThread = nullptr;
    MsgWorker* worker = nullptr;
    DeviceWatcher* watcher = nullptr;
    QTimer* reconnectTimer = nullptr;
    QTranslator* translator = nullptr;
    JMScreenDlg* lockScreen = nullptr;
    NoDevInfoDlg* errorBox = nullptr;
    NoDevInfoDlg* linkErrorBox = nullptr;

    int linkState = 0;
    // The open generation of the handle the current link attempt opened; every
    // result, good-bye and close of an attempt names it.
    quint64 linkAttempt = 0;
    QPointer<LinkProcessDlg> linkDialog;
    QList<NoDevInfoDlg*> runningNotices;  // boxes whose exec() has not returned
    int dataLocked = 0;
    float lastPhaseAngle = 0.0f;
    int mixSourceIndex = 0;
    int mainSourceIndex = 0;
    int bqfMoved = 0;

    bool normalState = true;
    bool dragging = false;
    QPoint pressPos;

    QMenu* sceneMenu = nullptr;
    QMenu* optionMenu = nullptr;
    QMenu* effectMenu = nullptr;
    QMenu* langMenu = nullptr;
    QMenu* carbackMenu = nullptr;
    QMenu* voiceMenu = nullptr;
    QList<QAction*> sceneActs;
    QList<QAction*> optionActs;  // the 13 option items in menu order
    QAction* simplifiedAct = nullptr;
    QAction* traditionalAct = nullptr;
    QAction* englishAct = nullptr;
    QList<QAction*> carbackActs;  // mute, 1/4, 1/3, 1/2, 3/4
    QList<QAction*> voiceActs;    // 0..10
    QList<QAction*> effectActs;   // NORM..ROCK
    QAction* optJmAct = nullptr;
    QActionGroup* langGroup = nullptr;
    QActionGroup* carbackGroup = nullptr;
    QActionGroup* voiceGroup = nullptr;
    QActionGroup* soundGroup = nullptr;

    // Channel controls, selection and refresh.
    int hpfSlope = 0;
    int lpfSlope = 0;
    bool eqActive = false;
    QList<bool> pressedLabels;  // as each channel label last reported itself
    void showEqBypassLook(bool active);
    void showEqTypeLook(int type);
    void redrawCurrentChannel(bool locked);
    void setRoleButtonsEnabled(bool enabled);
    int stripChannel(ChannelFrame* strip) const;
    int writeCrossover(bool highPass, int enable, int family, int freq, int slope);
    void sl_out_reset(int choose);

    // Plot and band-column glue.
    void showXoverPanel(bool highPass, int enable, int func, float freq, int slope);
    void showXoverFromApi(bool highPass, int channel);

    // Shared by the control files.
    static QIcon muteIcon(bool muted);
    static void showNotice(const QString& title, const QString& text, QWidget* parent = nullptr);
};

#endif
