#pragma once
// Keeping the one loaded mind: loading or creating it, saving it now and then, closing it.
// Independent of any window and of any person: it asks nobody and shows nothing, so that bot
// mode uses it with no display; a chat session (app/chat) drives it for the window, the
// terminal and any other front end.
//
// Who may write a mind that another keeper holds open is decided by what a keeper is for
// (Use): one that keeps the mind for conversations holds it, and loads a mind held elsewhere
// only when its caller says so; one that appends what it learned holds nothing and may add its
// lines to a mind held elsewhere, under the write lock, after that keeper's; one that reads
// writes nothing. A whole write over another keeper's mind (vebix learn, Save As, New Mind) is
// refused by whoever does it (mindOpenElsewhere, appendToMind).

#include <cstdint>
#include <memory>
#include <string>

#include "app/mind/mindlock.h"
#include "app/mind/replypreparer.h"
#include "app/mind/unsavedlines.h"
#include "app/mind/vebixai.h"

namespace vebix {

class MindKeeper {
public:
    enum class Use {
        // Keeps the mind for conversations and saves it now and then and on closing (the
        // window, the terminal chat, a chat room). Holds its file open (mindlock.h), so that
        // two such keepers never both append to one mind out of time order.
        Converse,
        // Learns a little and appends it at its end with saveLearned, holding nothing: bot
        // mode's one exchange, vebix link --learn, vebix reply --learn. Its lines go in under
        // the write lock, whole, after those of a keeper that holds the mind.
        Append,
        // Writes nothing, whatever is asked: vebix reply and link without --learn.
        Read,
    };

    // How loadMind treats the path.
    enum class Open {
        ExistingOrNew,  // load the file there; a new mind only when no file exists
        AlwaysNew,      // a new mind, written to the file at once (replacing what is there)
    };
    // What a new mind starts from.
    enum class NewMind { FromTemplate, Empty };
    struct LoadOptions {
        Open open = Open::ExistingOrNew;
        NewMind source = NewMind::FromTemplate;
        std::string botName = {};  // names a new mind; empty keeps the template's name
        // A Converse keeper loads a mind another keeper holds open (and holds it too).
        bool openHeldMind = false;
    };
    // What loadMind did.
    enum class Loaded {
        Existing,       // loaded the file there
        New,            // made a new mind (from the template or empty)
        HeldElsewhere,  // loaded nothing: another keeper holds that mind open (Converse only)
    };

    explicit MindKeeper(Use use = Use::Converse);
    virtual ~MindKeeper() = default;
    MindKeeper(const MindKeeper&) = delete;
    MindKeeper& operator=(const MindKeeper&) = delete;

    Use use() const { return use_; }

    // Interval of the window's autosave timer, and the score at which a tick saves.
    static constexpr int kAutosaveIntervalMs = 10000;
    static constexpr std::int64_t kAutosaveScore = 180;

    // Loads the mind at path (made absolute first; from then on mindPath()) into a new bot,
    // or, with Open::AlwaysNew or when no file exists there, makes a new mind from
    // options.source, named options.botName when that is not empty. A new mind opened
    // AlwaysNew is written to its file at once. Whatever was loaded before is released first,
    // unsaved lines and all.
    // Errors of loading propagate; the keeper then holds no bot (nothing is ever written to a
    // file that did not load as a mind).
    // A Converse keeper holds the loaded mind's file open until another is loaded or the mind
    // is released, and again after each save (a whole write replaces the file). An existing
    // file another keeper holds open gives HeldElsewhere and no bot, unless
    // options.openHeldMind says to open it anyway.
    Loaded loadMind(const std::string& path, const LoadOptions& options);
    // An existing mind at path, or a new one from the template when no file is there.
    Loaded loadMind(const std::string& path) { return loadMind(path, LoadOptions{}); }

    // Saves the new lines when the user spoke to the mind (or a save was requested) and then
    // releases it; otherwise writes nothing and keeps it. A Read keeper releases it unsaved.
    void closeBot();

    // Appends the lines learned since the load (or the last save) to the file, whether or not
    // anybody spoke: the save of an Append keeper when it is done (bot mode after its
    // exchange, link and reply with --learn at their end). Nothing when nothing was learned.
    // Errors of saving propagate; the lines then stay unsaved.
    void saveLearned();

    // The handler of the autosave timer: saves the new lines once enough time has passed.
    // A failed save propagates and is tried again on the next tick.
    void autosaveTick();

    // Saves the new lines now (a requested save: the whole file when it is missing or empty).
    // Errors of saving propagate; the lines then stay unsaved.
    void saveNow();
    // Writes the whole mind to the file at path (made absolute first), which from then on is
    // the mind's file and mindPath(). When that fails the error propagates and the mind keeps
    // its file.
    void saveAs(const std::string& path);
    // Writes the mind to a new file at path (made absolute first; it must not exist yet) for
    // safe keeping, when it cannot be saved to its own file: the whole mind, or, when the lines
    // read from its file are lost (another program cut that file shorter while it was loaded),
    // the header and the lines not saved. The mind keeps its own file. Returns true when the
    // whole mind went there. Errors of writing propagate.
    bool writeRescue(const std::string& path);
    // Releases the mind without saving: its unsaved lines are lost.
    void discardMind();

    // Whether the lines not saved are kept in a file of their own as they are learned
    // (unsavedlines.h), so that a process that ends without saving them leaves them for the
    // next start. Off by default; set before loading.
    void setKeepUnsavedLines(bool on) { keepUnsavedLines_ = on; }
    // Writes the lines learned since the last call to that file, once closing would save them
    // (somebody spoke, or a save was requested). False when they cannot be written:
    // unsavedLinesFailure() says why, and the next call tries again.
    bool keepNewLines();
    const std::string& unsavedLinesFailure() const { return unsaved_.failure(); }
    // Makes the next save (autosave or closing) write even when nobody spoke.
    void requestSave() { saveRequested_ = true; }
    // Lines were learned other than from a person's exchange (the window's link mode): the
    // next autosave or closing saves them as it saves a conversation's.
    void noteLearned() {
        if (exchangeCount_ == 0) exchangeCount_ = 1;
    }

    // The loaded mind, or none.
    const std::shared_ptr<VebixAi>& bot() const { return bot_; }

    // Whether each mind loaded from then on has its replies prepared in the background (see
    // ReplyPreparer): for a keeper that answers many lines, not for a single answer.
    void setPrepareReplies(bool on) { prepareReplies_ = on; }
    // The preparation of the loaded mind, or null.
    ReplyPreparer* preparer() { return preparer_.get(); }
    // The current mind's file, absolute: the path last given to loadMind (or the one chosen
    // instead of a mind held elsewhere) or saveAs; empty before the first load.
    const std::string& mindPath() const { return mindPath_; }

    bool isBotLoaded() const;
    bool hasUnsavedLines() const;
    // How many of the mind's lines the file does not hold; 0 with no mind.
    std::size_t unsavedLineCount() const;
    // How many of the mind's lines the file holds.
    std::uint32_t savedCount() const { return savedCount_; }
    bool saveRequested() const { return saveRequested_; }
    // When the file last held every line; 0 for a new mind.
    std::uint32_t lastSaveTime() const { return lastSaveTime_; }

    // Time of the last user line (set at load too); autosave waits longer after a recent one.
    std::uint32_t lastLineTime() const { return lastLineTime_; }
    void noteUserLine(std::uint32_t time) { lastLineTime_ = time; }
    // User lines since the load: 0, then 1 to 10, restarting at 1 (the conversation counts).
    // Closing saves only when it is not 0.
    std::int32_t exchangeCount() const { return exchangeCount_; }
    void setExchangeCount(std::int32_t count) { exchangeCount_ = count; }

private:
    void saveNewLines();
    // Holds the loaded mind's file open, when this keeper does so.
    void keepHolding();
    bool writes() const { return use_ != Use::Read; }
    // A new lot of unsaved lines from savedCount_ on, when they are kept.
    void restartUnsavedLines();

    const Use use_;
    // Holds a reference to the mind of its own; dropped whenever bot_ is replaced or released.
    std::unique_ptr<ReplyPreparer> preparer_;
    bool prepareReplies_ = false;
    std::shared_ptr<VebixAi> bot_;
    std::uint32_t lastLineTime_ = 0;
    std::uint32_t lastSaveTime_ = 0;
    std::uint32_t savedCount_ = 0;
    std::int32_t exchangeCount_ = 0;
    bool saveRequested_ = false;
    MindLock mindLock_;
    std::string mindPath_;
    bool keepUnsavedLines_ = false;
    UnsavedLinesFile unsaved_;
};

}  // namespace vebix
