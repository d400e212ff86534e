// The paged list as screen readers and automation tools see it: a table
// (QAccessibleTableInterface) whose rows are the rows the list shows, whose
// columns are every column of its format (those of width 0 too, reported
// invisible), with a header cell per column and the highlighted row
// selected (and focused while the list has the keyboard focus).
//
// The cells read the list's own state, the same rows the desktop script
// runner reads, so what a screen reader says is what a person sees.  The
// list tells the table when a new state arrives (AnnounceListChange): a new
// page, highlight or sort becomes the accessibility events a reader
// follows.
//
// The factory is installed by the first PagedList made; every list of every
// window gets the table, whatever procedure opened it.

#ifndef RUD_RUNTIME_QT_PAGED_LIST_ACCESSIBLE_H_
#define RUD_RUNTIME_QT_PAGED_LIST_ACCESSIBLE_H_

#include "runtime/ui/presenter.h"

namespace rt {

class PagedList;

void InstallPagedListAccessibility();

// Sends the events for a change from before to the list's current state;
// nothing when no accessibility client listens.
void AnnounceListChange(PagedList* list, const ListState& before);

// Sends focus to the highlighted cell, as the list takes the keyboard focus.
void AnnounceListFocus(PagedList* list);

}  // namespace rt

#endif  // RUD_RUNTIME_QT_PAGED_LIST_ACCESSIBLE_H_
