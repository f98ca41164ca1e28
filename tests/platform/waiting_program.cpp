// Waits a minute and ends: something to find among the running processes under a name the
// test gives it (a copy named EXCEL.EXE).

#include <chrono>
#include <thread>

int main() {
    std::this_thread::sleep_for(std::chrono::minutes(1));
}
