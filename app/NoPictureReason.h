#pragma once

#include "capture/StreamFailure.h"

// The few words a camera's view shows for why it has no picture, from the
// reason of the source's last failed try: "Cannot reach the camera", "Login
// refused" ...; "" for None (the view then says it is still connecting).
const char* NoPictureReason(EStreamFailure failure);
