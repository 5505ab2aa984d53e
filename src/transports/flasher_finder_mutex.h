// Keeps device searches and firmware updates apart, across processes: many searches may run at once, but
// none while a flasher is registered, and an open waits in the line of updates (update_line.h) for the
// updates ahead of it to end before it searches. Each
// search, open or update makes a lock object of its own and uses it on one thread. What a thread holds never
// keeps that thread out: the searches that an update makes for its own device pass its flasher, the
// searches within an open pass a flasher that waits for the open's, and an update does not wait for the
// searches of its own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/os/named_object.h"

namespace vyrdax {

class FlasherFinderMutex {
public:
    struct Counts {
        uint32_t flashers = 0;
        uint32_t finders = 0;

        bool operator==(const Counts&) const = default;
    };

    // Gives back what the object still holds.
    virtual ~FlasherFinderMutex();

    // What an attempt to take a side came to. Unavailable: this process cannot look at the holds, as when it
    // is out of descriptors; nothing is held then.
    enum class Entry { Entered, Refused, Unavailable };

    virtual bool Lock() = 0;
    // False when the object holds nothing.
    bool Unlock();

    // The holders in all processes; nothing when this process cannot look.
    std::optional<Counts> GetCounts();

protected:
    enum class Side { Flasher, Finder };

    explicit FlasherFinderMutex(Side side) : side_(side) {}

    // Adds one to this side's count, unless a flasher is registered. `own_flasher_passes`: unless a flasher
    // of another thread is.
    Entry Enter(bool own_flasher_passes);
    // The counts that this object has added.
    size_t Held() const { return finder_holds_.size() + (flasher_hold_ ? 1 : 0); }
    // The finders' slots among them: an update's own searches take none.
    size_t Slots() const;

private:
    const Side side_;
    // One for each count that this object has added: a search's are holders of one name (none for a search
    // under its own thread's flasher), and a flasher's is a name that one holder has at a time.
    std::vector<std::unique_ptr<os::NamedObject>> finder_holds_;
    std::unique_ptr<os::NamedHold> flasher_hold_;
};

class FlasherFinderMutex_Finder final : public FlasherFinderMutex {
public:
    FlasherFinderMutex_Finder() : FlasherFinderMutex(Side::Finder) {}

    // For a search: refused at once while a flasher of another thread is registered, and the search then
    // finds nothing; unavailable when this process cannot look, and the search then fails.
    Entry Search() { return Enter(/*own_flasher_passes=*/true); }
    // For a search that entered and then waited before it began, as behind the other searches of its
    // process: refused when a flasher of another thread has been registered since, as a search that entered
    // now would be. A flasher waits for the searches that were counted before it, and one that gives way
    // spares it that wait. Unavailable when this process cannot look.
    Entry StillClear();
    bool Lock() override { return Search() == Entry::Entered; }
    // For the search of an open: takes a place in the line of updates and waits for its turn, for
    // kLongestUpdate for each update ahead at most, then enters as a search and leaves the line. Searches
    // wait only for the updates ahead, not for each other. Refused at once when this thread's own flasher is
    // registered, whose device may be on its way into its bootloader, and when an update ahead outlasts its
    // bound; unavailable when this process cannot look at a hold. Without the line (its block cannot be
    // used) it waits for the flasher lock alone.
    Entry LockForOpen();
};

// A seam for tests: runs on the thread of a search after the search has taken its hold and before it looks
// for the flasher, so that a flasher can be made to come in between. Null, unless a test sets it.
void SetSearchMeetingPoint(void (*meet)());

class FlasherFinderMutex_Flasher final : public FlasherFinderMutex {
public:
    FlasherFinderMutex_Flasher() : FlasherFinderMutex(Side::Flasher) {}

    // Refused at once while another flasher is registered, and after a second when searches of other
    // threads still run, or sooner when `ended`, asked between looks at them, comes true; unavailable when
    // this process cannot look at the holds. Nothing is held unless it entered.
    Entry Take(const std::function<bool()>& ended = {});
    bool Lock() override { return Take() == Entry::Entered; }
    // For an update, whose turn in the line of updates (update_line.h) has come or which the line has left
    // out: tries Take until it enters, `ended` comes true or kLongestUpdate has passed, and calls `waiting`
    // once when a try is refused. The line gives the order, and this lock alone keeps two updates from
    // flashing at once, also when the line's counters lie or an update was left out of it. Unavailable at
    // once when this process cannot look; refused at once when this thread's own flasher is registered, and
    // when this thread waits here already, as for an update asked for from the callback of such a wait.
    Entry Await(const std::function<bool()>& ended, const std::function<void()>& waiting);
};

}  // namespace vyrdax
