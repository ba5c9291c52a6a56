// The application: options, engine start-up, the frame loop and shutdown.
#pragma once

namespace crowdkeep {

int RunApplication(int argc, char** argv);

}  // namespace crowdkeep
