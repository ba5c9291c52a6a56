// The touch reader (being finished; see the input layer).
#pragma once
namespace game {
class UserInput {};
}
