// The interface language: the menu choice, the catalogue and the re-texting
// of every text the code sets.
#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QSettings>
#include <QTranslator>

#include "app/ostrelaudio.h"
#include "dialogs/jmscreendlg.h"
#include "shell/appdata.h"
#include "widgets/channelframe.h"
#include "widgets/xoverlab.h"

namespace {

// Type 1, 2 or 3 marks the language chosen; sync writes it to the boot file at once.
void storeLanguage(int type) {
    QSettings boot(AppData::bootIniPath(), QSettings::IniFormat);
    boot.setValue("Language/type", type);
    boot.sync();
}

// The form's own texts, in the form's context.
QString formText(const char* source) {
    // The context of the form's catalogue entries, which differs from the one tr() uses in this
    // class.
    return QCoreApplication::translate("OstrelAudioClass", source);
}

// Stops at the shorter list, so any extra actions keep their text.
void setTexts(const QList<QAction*>& actions, const QStringList& texts) {
    for (int i = 0; i < actions.size() && i < texts.size(); ++i)
        actions.at(i)->setText(texts.at(i));
}

}  // namespace

void OstrelAudio::sl_simplified_chinese() {
    // A catalogue that fails to load changes nothing: the language is neither stored nor
    // installed.
    if (!translator->load(QStringLiteral(":/qt/app_zh_Hans.qm")))
        return;
    storeLanguage(1);
    qDebug("load   /qt/app_zh_Hans.qm");
    // Installing the translator sends LanguageChange to the widgets, and this window's changeEvent
    // then calls retranslateTexts.
    qApp->installTranslator(translator);
}

void OstrelAudio::sl_traditonal_chinese() {
    if (!translator->load(QStringLiteral(":/qt/app_zh_Hant.qm")))
        return;
    qDebug("load   /qt/app_zh_Hant.qm");
    qApp->installTranslator(translator);
    storeLanguage(2);
}

void OstrelAudio::sl_english() {
    if (!translator->load(QStringLiteral(":/qt/app_en.qm")))
        return;
    qDebug("load   /qt/app_en.qm");
    qApp->installTranslator(translator);
    storeLanguage(3);
}

// The form's retranslateUi would also reset the title, the model label, the
// channel labels and the units, which keep what they were first given.
void OstrelAudio::retranslateTexts() {
    // The lock screen may not exist yet.
    if (lockScreen)
        lockScreen->retranslate();

    ui->sceneToolBtn->setText(formText("场景"));
    ui->optionToolBtn->setText(formText("选项"));
    ui->matrixBtn->setText(formText("混音"));
    ui->soundeffectBtn->setText(formText("音效"));
    ui->audioSourceLab->setText(formText("主音源"));
    // The order must match the combo's items; AUX, BT, OPT and USB stay as they are in every
    // language.
    const QStringList sources = {"AUX", "BT", formText("高电平"), "OPT", formText("同轴"), "USB"};
    for (int i = 0; i < sources.size() && i < ui->audioSourceCom->count(); ++i)
        ui->audioSourceCom->setItemText(i, sources.at(i));
    ui->outResetBtn->setText(formText("重置输出"));
    ui->jointTestBtn->setText(formText("输出联调"));
    ui->totalVolumeLab->setText(formText("总音量"));
    ui->matrixSourceLab->setText(formText("混音音源"));
    // The mix combo has OFF first, so its items run one index past the main source combo's.
    const QStringList mixSources = QStringList{"OFF"} + sources;
    for (int i = 0; i < mixSources.size() && i < ui->matrixSourceCom->count(); ++i)
        ui->matrixSourceCom->setItemText(i, mixSources.at(i));
    ui->hFreqLab->setText(formText("频率"));
    ui->lFreqLab->setText(formText("频率"));
    ui->hTypeLab->setText(formText("类型"));
    ui->lTypeLab->setText(formText("类型"));
    const QStringList families = {formText("巴特沃斯"), formText("贝塞尔"), formText("宁克-锐")};
    // Both crossover family combos offer the same three families, in this order.
    for (QComboBox* combo : {ui->hTypeCom, ui->lTypeCom})
        for (int i = 0; i < families.size() && i < combo->count(); ++i)
            combo->setItemText(i, families.at(i));
    ui->hOctLab->setText(formText("斜率"));
    ui->lOctLab->setText(formText("斜率"));
    ui->balanceResetBtn->setText(formText("重置均衡"));
    ui->eqNumberLab->setText(formText("标号"));
    ui->eqFreqLab->setText(formText("频率"));
    ui->eqQLab->setText(formText("Q值"));
    ui->eqGainLab->setText(formText("增益"));
    ui->label->setText(formText("类型"));
    ui->eqEnableLab->setText(formText("直通"));
    ui->PhaseShift->setText(formText("相位角度"));
    ui->DelayBtn->setText(tr("延时"));

    // These texts follow the current checked state, so they are chosen here rather than fixed
    // once.
    ui->phaseBtn->setText(ui->phaseBtn->isChecked() ? tr("反相") : tr("正相"));
    ui->balanceBtn1->setText(ui->balanceBtn1->isChecked() ? tr("参量均衡") : tr("图示均衡"));
    ui->balanceBtn2->setText(ui->balanceBtn2->isChecked() ? tr("直通均衡") : tr("恢复均衡"));
    // linkState 0, 1 and 2 set text and colour; any other value keeps what the button shows.
    if (linkState == 2) {
        ui->linkBtn->setText(tr("已连接"));
        ui->linkBtn->setStyleSheet("background-color:#292c33;");
    } else if (linkState == 0) {
        ui->linkBtn->setText(tr("未连接"));
        ui->linkBtn->setStyleSheet("background-color:#6a2a32;");
    } else if (linkState == 1) {
        ui->linkBtn->setText(tr("正在连接"));
        ui->linkBtn->setStyleSheet("background-color:#6a2a32;");
    }

    ui->highPassLab->setLabelText(tr("高通"));
    ui->lowPassLab->setLabelText(tr("低通"));

    setTexts(sceneActs, {tr("加载 机器预置场景"), tr("另存为 机器预置场景"), tr("加载 电脑上场景文件"),
                         tr("另存为 电脑上场景文件"), tr("加载 整机场景"), tr("保存 整机场景")});
    setTexts(optionActs, {tr("语言"), tr("倒车音量"), tr("人声增强"), tr("噪声门"), tr("恢复出厂设置"),
                          tr("输入音量"), tr("开机默认音源"), tr("主音源衰减比例"), tr("开关机延时"),
                          tr("省电模式"), dataLocked ? tr("解密") : tr("加密"), tr("固件升级"), tr("关于")});
    // The fraction leads in every language, joined to the word without a blank.
    setTexts(carbackActs,
             {tr("静音"), "1/4" + tr("音量"), "1/3" + tr("音量"), "1/2" + tr("音量"), "3/4" + tr("音量")});
    // The voice actions show plain numbers starting at 0, which are not translated.
    for (int n = 0; n < voiceActs.size(); ++n)
        voiceActs.at(n)->setText(QString::number(n));
    setTexts(effectActs, {tr("标准"), tr("低音"), tr("古典"), tr("爵士"), tr("流行"), tr("摇滚")});

    // Each channel strip retranslates its own menu; a channel without a strip is skipped.
    const int channels = AppData::mainChannelCount();
    for (int ch = 0; ch < channels; ++ch)
        if (ChannelFrame* strip = findChannelFrame(ch))
            strip->retranslateMenu();
}
