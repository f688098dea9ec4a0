// The car seen from above with a speaker label at every place an output can
// drive. A label shows its speaker while some channel holds a role it stands
// for, in red for the current channel's role and the joint partner's; a press
// on a shown speaker asks for the channel that holds it.
#ifndef WIDGETS_CARHORNWIDGET_H
#define WIDGETS_CARHORNWIDGET_H

#include <QList>
#include <QWidget>

#include <memory>

class HornLab;

namespace Ui {
class CarHornWidgetClass;
}

class CarHornWidget : public QWidget {
    Q_OBJECT

public:
    explicit CarHornWidget(QWidget* parent = nullptr);
    ~CarHornWidget() override;

    // The label that shows a role, or null for roles without a place.
    HornLab* labelFor(int indexType, int speakerType) const;
    void clearSpeakers();
    // Entry i is the role of channel i; missing kinds count as 0.
    void setUsedSpeakers(QList<int> indexTypes, QList<int> speakerTypes);
    void setSpeakerUsed(int indexType, int speakerType, bool used);
    void showChannelSpeaker(int channel);
    void highlightSpeaker(int indexType, int speakerType);

    // Output whose role is shown red beside the current one; -1 for none.
    int jointChannel = -1;

signals:
    void si_peaker_select(int index_type, int speaker_type);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void sl_hornlab_pressed(int idx, int type);

private:
    void highlightCurrentChannel();
    QList<HornLab*> labels() const;

    std::unique_ptr<Ui::CarHornWidgetClass> ui;
};

#endif
