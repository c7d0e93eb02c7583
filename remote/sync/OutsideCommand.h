#pragma once
// Marks the time while a command from outside (a remote command, MIDI
// input) acts on the show. Play-button sync passes on only what the
// operator does at this console, so a secondary never echoes its main and a
// remote Stop All on the main is not sent on as the operator's.
namespace tessaly::remote {

class OutsideCommand {
public:
    OutsideCommand() { ++depth(); }
    ~OutsideCommand() { --depth(); }
    OutsideCommand(const OutsideCommand&) = delete;
    OutsideCommand& operator=(const OutsideCommand&) = delete;
    static bool active() { return depth() > 0; }

private:
    static int& depth() {
        static int d = 0; // the event-loop thread only
        return d;
    }
};

} // namespace tessaly::remote
