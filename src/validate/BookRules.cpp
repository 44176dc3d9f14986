#include "validate/BookRules.h"

#include "validate/StreamCheck.h"

namespace orv {

QStringList CheckBookRules(const xmlDoc* aDoc, const QString& aFilePath) {
    // The rules are checked on the document's text as it streams: one implementation for a
    // tree, a file and a document being saved.
    QStringList reasons;
    if (aDoc == nullptr) return reasons;
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(const_cast<xmlDoc*>(aDoc), &text, &size, "UTF-8");
    TStreamCheck check(nullptr, aFilePath);
    check.Feed(reinterpret_cast<const char*>(text), size_t(size > 0 ? size : 0));
    check.Finish();
    xmlFree(text);
    for (const TCheckProblem& p : check.RuleProblems()) reasons << p.Text;
    return reasons;
}

}  // namespace orv
