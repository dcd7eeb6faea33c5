# Steps for a script that drives the game's window under Xvfb by what the game has reached,
# never by the clock: on a busy machine the frames come slower than they would, and a key
# pressed after a guessed sleep lands in another state of the menus. The game's pad log
# (--pad-log FILE), which the window writes out after every redraw that stepped, gives each
# frame's number, its pad and the mode's status line; a key is pressed once the frame and
# scene it is meant for are in the log, and let go once the log shows the game saw it.
#
# Every wait is bounded against a hang only: one that runs out says on standard error what
# it waited for, kills the game and ends the script with status 5.
#
# Set before use: LOG, the pad log; PID, the game's process. STEP_BOUND, the seconds any
# one wait may take, is 120 unless set (a whole road takes well under a minute on a quiet
# machine).

STEP_BOUND=${STEP_BOUND:-120}

step_failed() {
  echo "waited ${STEP_BOUND} s for $1; the pad log's last line: $(tail -n 1 "$LOG" 2>/dev/null)" >&2
  kill "$PID" 2>/dev/null
  exit 5
}

# wait_until WHAT COMMAND...: runs the command every 50 ms until it succeeds; WHAT names the
# state for the failure.
wait_until() {
  what=$1
  shift
  end=$(($(date +%s) + STEP_BOUND))
  until "$@"; do
    [ "$(date +%s)" -lt "$end" ] || step_failed "$what"
    sleep 0.05
  done
}

# The frame lines of the log as "FRAME BUTTONS STATUS": a stepped frame's line is
# "FRAME [DIAGNOSTIC] | bytes LX LY RX RY buttons MASK | ... | STATUS", a frame under the
# quit prompt "FRAME quit prompt | bytes ... | STATUS", whose status is given as
# "quit prompt: STATUS". Lines a log opened late keeps from before ("N kept | ...") and
# console lines are no frames.
frame_lines() {
  awk -F ' [|] ' '{ split($1, w, " "); split($2, p, " ") }
    w[1] ~ /^[0-9]+$/ && w[2] != "kept" && p[1] == "bytes" && NF >= 3 {
      print w[1], p[7], (w[2] == "quit" ? "quit prompt: " : "") $NF
    }' "$LOG" 2>/dev/null
}

# The newest frame in the log, 0 before the first.
last_frame() { frame_lines | awk '{ f = $1 } END { print f + 0 }'; }

# reached FRAME [SCENE]: a frame FRAME or later is in the log whose status begins with SCENE.
reached() {
  frame_lines | awk -v f="$1" -v s="${2:-}" '
    { status = $0; sub(/^[^ ]+ [^ ]+ /, "", status) }
    $1 + 0 >= f + 0 && (s == "" || index(status, s) == 1) { hit = 1; exit }
    END { exit !hit }'
}

# wait_for FRAME [SCENE]
wait_for() { wait_until "frame $1${2:+ in the scene \"$2\"}" reached "$1" "${2:-}"; }

# pressed_after FRAME: the first frame after FRAME with a button down; fails when there is none.
pressed_after() {
  frame_lines | awk -v f="$1" '$1 + 0 > f + 0 && $2 != "0000" { print $1; hit = 1; exit } END { exit !hit }'
}
released_after() {
  frame_lines | awk -v f="$1" '$1 + 0 > f + 0 && $2 == "0000" { hit = 1; exit } END { exit !hit }'
}

# press KEY: the key held down until the log shows it in two frames, then let go until a
# frame shows no button: a press the game cannot miss, however slow its frames, and too
# short for a menu's repeat. PRESSED is the first frame it was seen in.
press() {
  from=$(last_frame)
  xdotool keydown "$1"
  wait_until "$1 pressed after frame $from" pressed_after "$from"
  PRESSED=$(pressed_after "$from")
  wait_for $((PRESSED + 1))
  xdotool keyup "$1"
  wait_until "$1 let go after frame $PRESSED" released_after $((PRESSED + 1))
}

# The steps the prompt now open has answered ("quit prompt step N: ANSWER[, cursor C]"
# after the game's last frame), and the last one's answer.
prompt_steps() { awk '/^quit prompt step / { n++; next } /[|] bytes / { n = 0 } END { print n + 0 }' "$LOG" 2>/dev/null; }
prompt_state() { awk '/^quit prompt step / { sub(/^[^:]*: /, ""); s = $0 } END { print s }' "$LOG" 2>/dev/null; }
prompt_stepped() { [ "$(prompt_steps)" -ge "$1" ]; }
prompt_in() { [ "$(prompt_steps)" -ge 1 ] && [ "$(prompt_state)" = "$1" ]; }

# prompt_press KEY STATE: a key tapped to the open prompt, waited on until its steps say
# STATE ("Open, cursor 7").
prompt_press() {
  xdotool key "$1"
  wait_until "the quit prompt's \"$2\" after $1" prompt_in "$2"
}

# advance N: N more frames after the newest in the log, so a picture the game drew after
# the last key is on the screen.
advance() { wait_for $(($(last_frame) + $1)); }
