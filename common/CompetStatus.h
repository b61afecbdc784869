#pragma once

#include <QString>

#include <optional>

// The entry status of a competition (IS_ACTIVE): 0 준비, 1 접수, 2 마감, 3 정정. Entries are
// added, changed and deleted only in 1 and 3. Every window that decides by the status asks here.
namespace CompetStatus {

enum : int { Preparing = 0, Accepting = 1, Closed = 2, Correcting = 3 };

// True when entries may be added, changed and deleted.
bool takesChanges(int status);

// The state of the add, edit and delete buttons: enabled in 1 and 3, disabled in 2; in 0 (and
// any value the server may add) they are left as they are.
std::optional<bool> buttonsEnabled(int status);

// Why a competition takes no changes: a sentence for 0 and 2, empty for 1 and 3.
QString closedNote(int status);

// The message an add, edit or delete is refused with when the status takes no changes.
QString refusal();

} // namespace CompetStatus
