BUILD ?= build
JOBS ?= 2

.PHONY: deps configure build run test install bench clean

deps:
	@tools/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	@tools/run-program $(BUILD)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

install: build
	@cmake --install $(BUILD)

bench: build
	@tools/run-benchmarks $(BUILD)

clean:
	@rm -rf $(BUILD)
