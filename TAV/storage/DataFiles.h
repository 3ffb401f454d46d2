#pragma once
// The data files TAV keeps in its data directory, as a whole.

namespace tav {

/// Deletes the temporaries that saves interrupted by a crash left beside the data files and
/// their backups; nothing else. Only while this process holds the single-instance lock, so no
/// other TAV can be in the middle of a save.
void removeStaleTemporaryFiles();

} // namespace tav
