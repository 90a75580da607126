/*
 * Gives the headline sensing its site on the main window: status lines, window updates, SSTP entry
 * scripts, recent words and the headline menu marks, each taken from `Tmainform`.
 * `CollectRecentWords` is a free function, so the word gathering can run with any module and word
 * list.
 */
#include "host/mainform/mainformheadlinesite.h"

#include "classlib/menu.h"
#include "foundation/texthelpers.h"
#include "foundation/tstringlistex.h"
#include "host/mainform/_mainform.h"
#include "host/modules/tai.h"
#include "host/services/headlinesenser.h"

void tmainformheadlinesite::AddStatusLine(const std::string& text)
{
    form_.AddStatusLine(text);
}

void tmainformheadlinesite::ReplaceStatusLine(const std::string& text)
{
    form_.ReplaceStatusLine(text);
}

void tmainformheadlinesite::UpdateWindows()
{
    form_.UpdateWindows();
}

void tmainformheadlinesite::BringToFrontQuietly()
{
    form_.BringToFrontQuietly();
}

std::string tmainformheadlinesite::FindSstpEntry(const std::string& name)
{
    return form_.FindSstpEntry(name);
}

void tmainformheadlinesite::PlayEntryScript(const std::string& script)
{
    // An entry script plays as a sent script, under the origin of the SSTP entry it came from.
    form_.PlaySentScript(script, form_.SstpEntryOrigin());
}

void tmainformheadlinesite::CollectWords(const tstringlistex& lines)
{
    CollectRecentWords(form_.shiorihost(), lines, form_.recentwords);
}

bool tmainformheadlinesite::HeadlineMenuVisible()
{
    TMenuItem* root = form_.popupmenu0() ? form_.popupmenu0()->Items().Find("headlinesenserootbutton") : nullptr;
    return root && root->Visible;
}

void tmainformheadlinesite::RefreshHeadlineChecks()
{
    if (!form_.popupmenu0())
        return;
    // When the hidden check item exists, its click handler sets the marks and nothing more is done
    // here.
    if (TMenuItem* check = form_.popupmenu0()->Items().Find("headlinesensercheckbutton")) {
        check->Click();
        return;
    }
    // Without the hidden item the marks are set here: the items named like the site last sensed.
    TMenuItem* root = form_.popupmenu0()->Items().Find("headlinesenserootbutton");
    // Uses the index of the site sensed last. With no sensor at that index, no mark changes.
    const tplugin* current = form_.headlines().Sensor(form_.newssitecounter);
    if (!root || !current)
        return;
    // The marks go by caption, so every item captioned like the current site gets checked.
    for (size_t i = 0; i < root->Count(); ++i)
        root->Item(i).Checked = root->Item(i).Caption == current->name;
}

void CollectRecentWords(tai* module, const tstringlistex& lines, tstringlistex& recentwords)
{
    if (!module)
        return;
    // The module's matching words of each line, each word once in order of appearance; the
    // list keeps the last eight.
    tstringlistex found;
    // For example, lines whose words are "a b" and "b c" give found = a, b, c. Seven recent words
    // then become ten, and the trim below drops the oldest two.
    for (int32_t i = 0; i < lines.Count(); ++i) {
        tstringlistex words;
        CrlfTextToList(module->MatchingWord(lines[i]), words);
        for (int32_t w = 0; w < words.Count(); ++w) {
            // Only the first field of each line the module returns counts as the word.
            const std::string word = NthControlAField(words[w], 0);
            if (!word.empty() && found.IndexOf(word) < 0)
                found.Add(word);
        }
    }
    for (int32_t i = 0; i < found.Count(); ++i)
        recentwords.Add(found[i]);
    while (recentwords.Count() > 8)
        recentwords.Delete(0);
}
