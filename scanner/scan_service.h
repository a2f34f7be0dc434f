// The scanning helper's side of the socket: loads the scanner library, says Ready (or Failed with the
// reason), then answers Pikra's requests one after the other until Pikra closes the socket or a scan
// has ended. One scan per process: the scan's outcome (End, Cancelled or Failed) is sent before the
// device is told to stop, and then the helper ends, because some backends leave their process unfit
// for another scan. A request that is not one ends the helper too.
#pragma once

// Serves the socket; the result is the helper's exit status.
int ServeScanRequests(int socket, const char* library);
