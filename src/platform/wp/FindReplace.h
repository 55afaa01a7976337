#pragma once
// Find and replace in an editor's text. Matches never take in field or bookmark
// markers; under form protection only text inside edit fields is replaced.

#include <QString>
#include <functional>

#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

namespace wp {

struct FindOptions {
    bool caseSensitive = false;
    bool wholeWords = false;
    bool backwards = false;
};

// Selects the next occurrence after the cursor (before it when searching backwards),
// wrapping round the text once. False when the text holds none.
bool findNext(Editor &editor, const QString &text, const FindOptions &options);
// Replaces the selection when it is an occurrence that may be changed, then selects
// the next occurrence. True when something was replaced.
bool replaceSelection(Editor &editor, const QString &text, const QString &replacement, const FindOptions &options);
// Replaces every occurrence that may be changed, as one undo step; the number replaced.
int replaceEverywhere(Editor &editor, const QString &text, const QString &replacement, const FindOptions &options);

// The "Suchen" dialog, with replacing when asked for ("Ersetzen"): it stays open
// for further searches until closed. True when something was replaced.
bool findReplaceDialog(QWidget *owner, Editor &editor, bool replace);

// Replaces each occurrence in the text that `allowed` accepts (all when unset),
// keeping the format of the occurrence's first character; the number replaced.
int replaceIn(QTextDocument *text, const QString &find, const QString &replacement, const FindOptions &options,
              const std::function<bool(const QTextCursor &match)> &allowed = {});

}  // namespace wp
