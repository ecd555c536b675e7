// Gives a control of a form its text by id together with the language's font, as every form
// does when it is created: through the language table when the program has set one, else with
// the built-in English text and the font left alone.
#pragma once

#include "app/base/DialogTexts.h"
#include "app/base/StringResource.h"
#include "app/base/Vcl_util.h"

inline void LocalizeById(QObject* component, int id) {
    TStringResource* table = StringTable();
    if (table && table->Has(id))
        LocalizeComponent(component, table, id);
    else
        LocalizeComponentText(component, "", "", DialogText(id).c_str());
}
