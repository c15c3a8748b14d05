#pragma once

namespace bench {

// The floor of an unpaced transfer: two ends that do nothing but speak the block frames over a
// serial line in blocking reads, one ACK a frame, so that what is left of a transfer's time is
// the line's (the pseudo-terminals and the simulator). The sender waits for the first NAK,
// sends `file` in 128-byte blocks and ends with EOT; the receiver asks with NAK and writes
// what the checked frames carry to `file`. 0 when the file went whole.
int floorSend(const char* line, const char* file);
int floorReceive(const char* line, const char* file);

}  // namespace bench
