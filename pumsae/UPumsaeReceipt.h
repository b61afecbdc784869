#pragma once

#include "common/Report.h"

class ResultGrid;

// The printed entry receipt of the pumsae list ("대회접수 확인서"): one header row
// (center_name, chief_name, compet_name) and one row per entry
// (id, jo, bu, jongmok, teamno, a_name, jumin, approved).
namespace pumsae {

report::Template ReceiptTemplate();

// One receipt row per row of the entry grid, in its display order, with the texts the grid
// shows; the focus stays where it is.
QVector<report::Record> ReceiptRows(ResultGrid &entries);

} // namespace pumsae
