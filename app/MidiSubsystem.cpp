/*
 * Connects MIDI devices to the player. start creates the ports (the system's own ones when none
 * were passed in), a PlayerMidiHost that turns MIDI input into player calls, and a MidiLink over
 * both, then opens the devices named in the settings. windowReady adds the two port menus under
 * "&Options" and hands the link to the player for output cues. buildMenus refills those menus
 * whenever the link reports new devices, and it writes the chosen names back into the settings.
 * close detaches the link from the player and then resets the link before the host and ports it
 * was built on.
 */
#include "app/MidiSubsystem.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/AppSettings.h"
#include "app/MainWindow.h"
#include "app/Services.h"
#include "playback/AudioDevices.h"
#include "playback/Player.h"
#include "remote/midi/MidiLink.h"
#include "remote/midi/RtMidiPorts.h"
#include "show/Show.h"

namespace tessaly {

namespace {

// MIDI input acts on the player the way the operator's controls do.
class PlayerMidiHost final : public remote::MidiHost {
public:
    // Holds references, not copies, so the services and the show must outlive the host; close()
    // destroys it together with the link.
    PlayerMidiHost(Services& services, show::Show& show) : services_(services), show_(show) {}

    // A show with an empty path, or one still loading, reports false even when a player exists.
    bool showLoaded() const override {
        return services_.player && show_.loadFinished() && !show_.path().isEmpty();
    }
    int selectedRow() const override {
        // Returns -1 without a player, the same value that means no selection.
        return services_.player ? services_.player->state().selectedRow : -1;
    }
    // Rows the cue table does not hold are refused with false, and the selection stays as it was.
    bool selectRow(int row) override {
        if (!services_.player || !show_.table().isRow(row))
            return false;
        services_.player->setSelectedRow(row);
        return true;
    }
    void ClickCueList() override {
        if (services_.player)
            services_.player->ClickCueList();
    }
    void PlayaFile(const QString& trigger) override {
        if (services_.player)
            services_.player->playArmed(trigger, false);
    }
    void btnStopAllClick() override {
        if (services_.player)
            services_.player->btnStopAllClick();
    }
    // A stop is only passed on for rows the table holds; other rows are silently dropped.
    void StopPlay(int row) override {
        if (services_.player && show_.table().isRow(row))
            services_.player->StopPlay(row);
    }
    void DoRewind() override {
        if (services_.player)
            services_.player->DoRewind();
    }
    // Pauses the row's mixer directly in the audio engine rather than through the player, so it
    // needs the audio service; a zero mixer handle means nothing is there to pause.
    void pauseRow(int row) override {
        if (!services_.audio || !show_.table().isRow(row))
            return;
        const audio::Handle mixer = show_.table().runtime(row).mixer;
        if (mixer)
            services_.audio->engine().pause(mixer);
    }

private:
    Services& services_;
    show::Show& show_;
};

} // namespace

MidiSubsystem::MidiSubsystem(Services& services, std::unique_ptr<remote::MidiPorts> ports)
    : services_(services), ports_(std::move(ports)) {}

MidiSubsystem::~MidiSubsystem() {
    close();
}

// settings_ keeps the context's settings so buildMenus can write the device names back later. The
// host is created before the link because the link takes references to both it and the ports.
void MidiSubsystem::start(StartContext& c) {
    settings_ = &c.settings;
    if (!ports_)
        ports_ = std::make_unique<remote::RtMidiPorts>();
    host_ = std::make_unique<PlayerMidiHost>(services_, c.show);
    link_ = std::make_unique<remote::MidiLink>(*ports_, *host_);
    link_->setMidiChannel(c.settings.midiChannel);
    connect(link_.get(), &remote::MidiLink::devicesChanged, this, &MidiSubsystem::buildMenus);
    // window_ stays null until windowReady, so an output chosen at start-up reaches no window.
    connect(link_.get(), &remote::MidiLink::outputChosen, this, [this] {
        if (auto* w = qobject_cast<MainWindow*>(window_))
            w->appendMidiOutputType();
    });
    link_->GetMidi(c.settings.midiInPort, c.settings.midiOutPort);
}

void MidiSubsystem::windowReady(QMainWindow* window, QBoxLayout*) {
    window_ = window;
    if (!link_)
        return;
    // Only a top-level menu whose text is exactly "&Options" gets the submenus; without one,
    // inMenu_ and outMenu_ stay null and fill skips them.
    for (QAction* a : window->menuBar()->actions())
        if (a->menu() && a->text() == QLatin1String("&Options")) {
            inMenu_ = a->menu()->addMenu(QStringLiteral("Set Midi Input Port"));
            outMenu_ = a->menu()->addMenu(QStringLiteral("Set Midi Output Port"));
        }
    buildMenus();
    // The player sends output cues through this pointer; close() clears it before the link is
    // destroyed.
    if (services_.player)
        services_.player->links().midi = link_.get();
}

void MidiSubsystem::buildMenus() {
    if (!link_)
        return;
    // clear() removes the actions but not the groups parented to the menu, so the old groups are
    // deleted by hand. A negative index checks "None". For example, inputs {"A","B"} with selected
    // 1 check only B, and the exclusive group keeps it that way.
    auto fill = [this](QMenu* menu, const QStringList& names, int selected, bool input) {
        if (!menu)
            return;
        menu->clear();
        for (QActionGroup* old : menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly))
            delete old;
        auto* group = new QActionGroup(menu);
        QAction* none = menu->addAction(QStringLiteral("None"));
        none->setCheckable(true);
        group->addAction(none);
        none->setChecked(selected < 0);
        connect(none, &QAction::triggered, this,
                [this, input] { input ? link_->NoMidiClick() : link_->NomidioutClick(); });
        for (int i = 0; i < names.size(); ++i) {
            QAction* a = menu->addAction(names[i]);
            a->setCheckable(true);
            a->setData(i);
            group->addAction(a);
            a->setChecked(i == selected);
            connect(a, &QAction::triggered, this,
                    [this, input, i] { input ? link_->MidiClick(i) : link_->MidiOutClick(i); });
        }
    };
    // Rebuilt from a menu item's own handler: the old items go once it returns.
    QMetaObject::invokeMethod(
        this,
        [this, fill] {
            // Uses the link's lists and indexes as they are when the queued call runs, not when
            // buildMenus was called.
            fill(inMenu_, link_->inputs(), link_->inputIndex(), true);
            fill(outMenu_, link_->outputs(), link_->outputIndex(), false);
        },
        Qt::QueuedConnection);
    // The names in use are the ones shutdown writes back.
    if (settings_) {
        settings_->midiInPort = link_->inputName();
        settings_->midiOutPort = link_->outputName();
    }
}

// Copies the names into the settings passed in, which need not be the object saved in start.
// Before start there is no link and nothing is written.
void MidiSubsystem::closeQuery(AppSettings& settings) {
    if (!link_)
        return;
    settings.midiInPort = link_->inputName();
    settings.midiOutPort = link_->outputName();
}

// Also runs from the destructor. A second call does nothing: the player check fails once link_ is
// null, and resetting empty pointers is a no-op.
void MidiSubsystem::close() {
    if (services_.player && link_ && services_.player->links().midi == link_.get())
        services_.player->links().midi = nullptr;
    link_.reset();
    host_.reset();
    ports_.reset();
}

} // namespace tessaly
