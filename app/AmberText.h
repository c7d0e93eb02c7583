#pragma once
// Text that asks for the operator's eye (a fade under way, why a GO did
// nothing): amber, as light or dark as the background needs to read.
class QLabel;

namespace tessaly {

// `label` in amber, or back in its parent's text colour.
void showAmber(QLabel* label, bool amber);

} // namespace tessaly
