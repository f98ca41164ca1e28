BUILD ?= build
JOBS ?= 2
FUZZ_BUILD ?= build-fuzz

.PHONY: deps configure build run test install bench clean fuzz-smoke readback check-all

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

# Converted workbooks read back by openpyxl and LibreOffice (tests/readback).
readback: build
	@tests/readback/run-readback $(BUILD)

# libFuzzer targets (clang, sanitizers) in their own build folder, each run over its seeds.
fuzz-smoke: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja --no-warn-unused-cli -DCMAKE_C_COMPILER=clang \
		-DCMAKE_CXX_COMPILER=clang++ -DBRINDLEMARK_FUZZ=ON -DBRINDLEMARK_GUI=OFF \
		-DBRINDLEMARK_LIBREOFFICE=OFF -DBRINDLEMARK_TESTS=OFF -DBRINDLEMARK_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j$(JOBS)
	@fuzz/run-smoke $(FUZZ_BUILD)

# Everything CI runs: every test (the crash tests among them), the fuzz smoke and the
# read-back suite.
check-all: test fuzz-smoke readback
