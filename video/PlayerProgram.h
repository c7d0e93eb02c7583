#pragma once
// Starting the video player program, `lumenview`, which lives beside the
// program. It connects back to the port it is given; "--secondary" makes it
// the secondary output.
#include <QString>

namespace tessaly::video {

class PlayerProgram {
public:
    explicit PlayerProgram(QString program = defaultProgram()) : program_(std::move(program)) {}
    static QString defaultProgram();
    const QString& program() const { return program_; }

    // Starts a player for the main (secondary false) or the secondary output,
    // told to connect to `port` on this machine, to show on `screen`
    // (counted from 1; 0 leaves it to the player) and to play the movies'
    // sound on its own output or not at all. False, with a logged line, when
    // the program is missing or cannot start.
    bool start(bool secondary, int port, int screen = 0, bool movieSound = true) const;

private:
    QString program_;
};

} // namespace tessaly::video
