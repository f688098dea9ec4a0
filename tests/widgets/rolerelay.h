// Test tool: does to the channel frames and the car picture what the main
// window does with them. A press on a frame makes its channel current (looks,
// joint partner, picture); a role change of the current frame is relayed to
// the other frames, written to the processor for the current channel and shown
// on the picture; a role the processor refuses puts the product API's roles
// back into every frame and the picture.
#ifndef TESTS_WIDGETS_ROLERELAY_H
#define TESTS_WIDGETS_ROLERELAY_H

#include <QList>
#include <QObject>

#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "widgets/carhornwidget.h"
#include "widgets/channelframe.h"

namespace tvtest {

class RoleRelay {
public:
    // frames[i] shows channel i; car may be null.
    RoleRelay(const QList<ChannelFrame*>& frames, CarHornWidget* car) : frames_(frames), car_(car) {
        for (ChannelFrame* frame : frames_) {
            QObject::connect(frame, &ChannelFrame::si_channel_selecte, &context_,
                             [this](int id) { select(id); });
            QObject::connect(frame, &ChannelFrame::si_channel_type_change, &context_,
                             [this](int p, int k, int selected) { roleChanged(p, k, selected); });
        }
    }

    // While on, the joint partner's frame is marked too and the picture shows
    // the partner's role.
    bool joint = false;
    // Result of the last role write; 1 before the first.
    int lastWrite = 1;
    int writes = 0;

    void select(int channel) {
        const int previous = g_currentChannel;
        if (ChannelFrame* frame = frameOf(previous))
            frame->setSelected(false);
        if (ChannelFrame* partner = joint ? frameOf(AppData::partnerChannel(previous)) : nullptr)
            partner->setSelected(false);
        AppData::setCurrentChannel(channel);
        if (ChannelFrame* frame = frameOf(channel))
            frame->setSelected(true);
        const int partner = joint ? AppData::partnerChannel(channel) : -1;
        if (ChannelFrame* frame = frameOf(partner))
            frame->setSelected(true);
        if (car_) {
            car_->jointChannel = partner;
            car_->showChannelSpeaker(channel);
        }
    }

    // Every frame and the picture from the roles the product API holds.
    void applyFromProduct() {
        QList<int> positions;
        QList<int> kinds;
        AppData::dumpChannelSpeakers(positions, kinds);
        for (ChannelFrame* frame : frames_)
            frame->applyRoleTable(positions, kinds);
        if (car_) {
            car_->clearSpeakers();
            car_->setUsedSpeakers(positions, kinds);
        }
    }

private:
    ChannelFrame* frameOf(int channel) const {
        return channel >= 0 && channel < frames_.size() ? frames_[channel] : nullptr;
    }

    void roleChanged(int position, int kind, int selected) {
        for (int i = 0; i < frames_.size(); ++i)
            if (i != g_currentChannel)
                frames_[i]->updateConflictingRoles(position, kind, selected);
        if (selected) {
            ++writes;
            lastWrite = tdsp_audio_output_speaker_set(g_currentChannel, position, kind);
            if (lastWrite < 0) {
                // The others have blocked the refused role and freed the old one.
                applyFromProduct();
                return;
            }
        }
        if (car_)
            car_->setSpeakerUsed(position, kind, selected != 0);
    }

    QList<ChannelFrame*> frames_;
    CarHornWidget* car_;
    QObject context_;
};

}  // namespace tvtest

#endif
