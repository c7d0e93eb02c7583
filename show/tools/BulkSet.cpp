/*
 * Rewrites one field in every cue of an open cue file: all records are read, each is changed in
 * memory, and then all of them replace the file in one call.
 */
#include "show/tools/BulkSet.h"

#include <functional>
#include <vector>

namespace tessaly::show::tools {
namespace {

bool rewriteAll(CueFile& file, const std::function<void(CueRecord&)>& change, QString* error) {
    std::vector<CueRecord> records;
    // A failed read returns before anything is changed or written.
    if (!file.readAll(records, error))
        return false;
    for (CueRecord& r : records)
        change(r);
    return file.replaceAll(records, error);
}

} // namespace

bool setDeviceOfAllCues(CueFile& file, int device, QString* error) {
    // The device is checked before the file is read, so a value outside 1 to 9 leaves the show
    // untouched.
    if (device < 1 || device > 9) {
        if (error)
            *error = QStringLiteral("Device %1 cannot be stored in a cue (1 to 9).").arg(device);
        return false;
    }
    return rewriteAll(
        file, [device](CueRecord& r) { r.setText(Field::Device, QString::number(device)); }, error);
}

bool setSpeakersOfAllCues(CueFile& file, int speakers, QString* error) {
    return rewriteAll(
        file, [speakers](CueRecord& r) { r.setInteger(Field::Speakers, speakers); }, error);
}

} // namespace tessaly::show::tools
