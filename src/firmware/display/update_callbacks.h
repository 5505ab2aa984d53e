// The host's callbacks of an update, and the calls that are refused from inside them.
#pragma once

namespace vyrdax {

// What lets the host's callbacks of updates through. The end of the process, which knows the updates, sets it
// as the library starts: `enter` says whether a callback may be called now, and `leave` follows each call
// that it let through, once the host's code has returned.
struct UpdateCallbackGate {
    bool (*enter)() = nullptr;
    void (*leave)() = nullptr;
};
void SetUpdateCallbackGate(UpdateCallbackGate gate);

// Marks the calling thread as inside a callback of the host's that an update calls, progress or step, for as
// long as the object lives, when the gate lets it through. The update that calls it holds its handle's turn,
// its connection and its place in the machine's line on this thread, and may have its device out of its
// application: an open or an update asked for from there would wait for that very update, or flash beside
// it. Each of them asks InUpdateCallback first and fails at once, touching nothing.
class UpdateCallbackScope {
public:
    UpdateCallbackScope();
    ~UpdateCallbackScope();
    UpdateCallbackScope(const UpdateCallbackScope&) = delete;
    UpdateCallbackScope& operator=(const UpdateCallbackScope&) = delete;

    // Whether the callback may be called: false once the process has begun to end.
    bool LetThrough() const { return let_through_; }

private:
    bool gated_;
    bool let_through_;
};

// Whether the calling thread is inside a callback of an update, of any handle.
bool InUpdateCallback();

// Calls the host's callback of an update with the mark, unless the gate holds it back.
template <typename Callback, typename... Arguments>
void CallUpdateCallback(Callback callback, const Arguments&... arguments) {
    const UpdateCallbackScope inside;
    if (inside.LetThrough()) callback(arguments...);
}

}  // namespace vyrdax
