// Editing of a trace's event lists: key events inserted in time order, vendor loss sections
// inserted in order of their first marker, deletion of either, and the replacement of all events
// by those of another trace mapped by distance. The blocks that keep data per key event (the
// RFTS parameters, the RFTS events and the link parameters' landmarks) are told of every change
// of the key events list, right after it, so that they stay aligned with its indexes.
#pragma once

#include "model/SorAxes.h"
#include "model/SorData.h"

// Inserts a key event after every event of the same or an earlier time and recomputes it when
// recompute is set. 0: inserted, the list owns the event; 1: refused (its time lies outside the
// trace, or the list is full), the event still belongs to the caller.
int InsertEvent(TSorData* trace, TSorBlockKeyEvents1E* event, int recompute);
// Inserts a vendor section after every section that starts at or before it, with its loss
// computed. 0: inserted (owned by the list); 1: refused (a marker outside the trace, or the list
// is full), the section still belongs to the caller.
int InsertQzvEvent(TSorData* trace, TSorBlockQZVEvents1E* section);
// kind 0: deletes vendor section index; any other kind: deletes key event index, except event 0
// and an end event. An index outside the list changes nothing.
void DeleteEvent(TSorData* trace, int index, int kind);
// Replaces the trace's key events after event 0, its vendor sections, RFTS parameters and link
// parameters by those of ref; times are carried over by distance. Events and sections that do
// not fit the trace are left out. The copied events are measured on the trace: an event that
// stores no marker places on the places EventMarkerTimes gives it there (and keeps them); events
// listed behind the end event keep no loss or attenuation (0), only their reflectance.
void CopyEventsFrom(TSorData* trace, TSorData* ref);
// Removes every key event of the trace, telling the blocks that follow the event list (RFTS
// parameters and events, landmarks). Nothing for a null trace.
void ClearEvents(TSorData* trace);
// EN := index + 1 for every key event; nothing for a null trace.
void RenumberEvents(TSorData* trace);
