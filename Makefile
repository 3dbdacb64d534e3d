# The two commands a newcomer needs. Both install what is missing (Debian 12),
# configure and build first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run demo test deps configure build test-sanitize fuzz package

run: build
	@./tools/run-kelvra.sh $(BUILD_DIR)/bin/kelvra

# Kelvra with the device simulator playing a 12-channel target inside it:
# press "开始调试" on the "测试" page.
demo: build
	@./tools/run-kelvra.sh $(BUILD_DIR)/bin/kelvra --demo

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

deps:
	@./tools/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo; \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer (no
# recovery: the first report fails its test) in its own build folder.
SANITIZE_DIR ?= build-sanitize
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer

test-sanitize: deps
	@if [ ! -f $(SANITIZE_DIR)/build.ninja ]; then \
	  cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVRA_BUILD_BENCH=OFF -DKELVRA_TEST_PACKAGE=OFF \
	    "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS)" "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZE_FLAGS)"; \
	fi
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	# Leak checking needs ptrace, which containers often forbid.
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# libFuzzer targets (clang) in their own build folder, each run for FUZZ_SECONDS;
# findings go to $(FUZZ_DIR)/findings/<target>/.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 180
# When set, each target runs for this much CPU time instead (for a loaded machine).
FUZZ_CPU_SECONDS ?=
FUZZ_TARGETS ?= frame_stream ini_profile chip_definition config_header data_file debug_settings export_header \
  key_test package_geometry option_tooltip run_journal key_test_data_file
FUZZ_FLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer

fuzz: deps
	@./tools/install-deps.sh tools/fuzz-packages.txt
	@if [ ! -f $(FUZZ_DIR)/build.ninja ]; then \
	  cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	    -DKELVRA_FUZZ=ON -DKELVRA_BUILD_TESTS=OFF -DKELVRA_BUILD_BENCH=OFF "-DCMAKE_CXX_FLAGS=$(FUZZ_FLAGS)"; \
	fi
	cmake --build $(FUZZ_DIR) --target fuzz_targets -j $(JOBS)
	FUZZ_CPU_SECONDS=$(FUZZ_CPU_SECONDS) ./tools/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The Debian package (build/kelvra_*.deb); install it with sudo apt install ./build/kelvra_*.deb
package: build
	cd $(BUILD_DIR) && cpack -G DEB
