/*
 * Reads the text of a MIDI output cue into the three bytes of one channel message and collects the
 * notes the operator should be told. ParseMidiCommand upper-cases and splits the text on dots,
 * then checks the status field and its device digit. It reads either both data bytes in
 * hexadecimal or only the first one in decimal. Only a reading that passes every check writes all
 * three bytes. A refusal writes a zero status byte and leaves the data bytes alone, and the
 * MidiChannel clash adds a warning note without stopping the parse.
 */
#include "remote/midi/MidiCommand.h"

#include <QStringList>

namespace tessaly::remote {

namespace {

const QString kTitle = QStringLiteral("Midi Command problem");

// One or two hexadecimal digits, with or without a leading "$".
bool readHexByte(QString field, int& value) {
    // The "$" is stripped here as well, so a status field the caller has already stripped passes
    // through unchanged. At most two digits may remain, so "$7F" and "7" are read but "100" is
    // refused.
    if (field.startsWith(QLatin1Char('$')))
        field.remove(0, 1);
    if (field.isEmpty() || field.size() > 2)
        return false;
    bool ok = false;
    value = field.toInt(&ok, 16);
    return ok;
}

// Up to three digits are accepted, so "127" passes here and the caller's range check then refuses
// "128" or "300".
bool isDecimal(const QString& field) {
    if (field.isEmpty() || field.size() > 3)
        return false;
    for (QChar c : field)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

MidiCommandResult ParseMidiCommand(const QString& text, int midiChannel,
                                   playback::MidiBytes& bytes) {
    MidiCommandResult r;
    // Every refusal goes through here. The note is an error, and the status byte becomes 0, which
    // sendShort treats as "nothing to send". The data bytes keep their previous values, and the
    // lambda returns a copy of r.
    auto refuse = [&](const QString& why) {
        r.notes.push_back({kTitle, why, false});
        r.ok = false;
        bytes[0] = 0;
        return r;
    };
    const QString upper = text.trimmed().toUpper();
    // A text without a dot, such as "90", is refused here, so the split below yields at least two
    // fields.
    if (!upper.contains(QLatin1Char('.')))
        return refuse(QStringLiteral("Midi commands must have at least one \".\"."));
    QStringList fields = upper.split(QLatin1Char('.'));
    for (QString& f : fields)
        f = f.trimmed();
    if (fields.size() > 3)
        return refuse(QStringLiteral("Midi commands have at most three parts: status.data1.data2"));

    // Status: two hexadecimal digits, a channel message (8 to E) on device 1 to 9.
    QString status = fields[0];
    if (status.startsWith(QLatin1Char('$')))
        status.remove(0, 1);
    int statusValue = 0;
    // Example: "$B1" is stripped to "B1" and read as 0xB1 = 177, while "B" or "B12" fail the
    // length test.
    if (status.size() != 2 || !readHexByte(status, statusValue))
        return refuse(QStringLiteral("Midi status \"") + fields[0] +
                      QStringLiteral("\" must be two hexadecimal digits, for example 90."));
    const QChar device = status[1];
    if (device == QLatin1Char('0'))
        return refuse(QStringLiteral("Device number cannot be 0."));
    // Worked case: with midiChannel 2, device digit '3' gives 3 == 2 + 1, and the warning is
    // added.
    if (device.unicode() - '0' == midiChannel + 1)
        r.notes.push_back({kTitle,
                           QStringLiteral("Device number cannot be the same as MidiChannel\r"
                                          "(defined in the .ini file)"),
                           true});
    if (device < QLatin1Char('1') || device > QLatin1Char('9'))
        return refuse(QStringLiteral("Device number must be 1 to 9 (\"") + fields[0] +
                      QStringLiteral("\")."));
    // The range 0x80 to 0xEF keeps note off through pitch bend. For example, "F1" is refused as a
    // system message, and "71" is refused because 0x71 is below 0x80.
    if (statusValue < 0x80 || statusValue > 0xEF)
        return refuse(QStringLiteral("Midi status \"") + fields[0] +
                      QStringLiteral("\" is not a channel message (80 to E9)."));

    int data1 = 0;
    // Starting from the current bytes[2] lets the two-field form keep the previous cue's second
    // data byte: "C1.5" after "90.3C.7F" gives C1 05 7F.
    int data2 = bytes[2];
    if (fields.size() == 3) {
        if (!readHexByte(fields[1], data1) || data1 > 0x7F)
            return refuse(QStringLiteral("Midi data byte \"") + fields[1] +
                          QStringLiteral("\" must be hexadecimal 00 to 7F."));
        if (!readHexByte(fields[2], data2) || data2 > 0x7F)
            return refuse(QStringLiteral("Midi data byte \"") + fields[2] +
                          QStringLiteral("\" must be hexadecimal 00 to 7F."));
    } else {
        // Two fields: data byte 1 in decimal.
        if (!isDecimal(fields[1]) || fields[1].toInt() > 127)
            return refuse(QStringLiteral("Midi data byte \"") + fields[1] +
                          QStringLiteral("\" must be a decimal number 0 to 127."));
        data1 = fields[1].toInt();
    }
    // The bytes are written only here, after every check has passed.
    bytes[0] = static_cast<std::uint8_t>(statusValue);
    bytes[1] = static_cast<std::uint8_t>(data1);
    bytes[2] = static_cast<std::uint8_t>(data2);
    r.ok = true;
    return r;
}

} // namespace tessaly::remote
