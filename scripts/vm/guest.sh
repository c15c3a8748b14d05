# shellcheck shell=bash
# The test guest on the host: QEMU started on the guest that scripts/vm/build-guest made, its
# console and monitor driven through pipes, and its two serial lines' host ends:
#   ttyS1   QEMU's isa-serial (the 8250 driver's 16550A), host end a TCP server on 127.0.0.1,
#           its port in $vm_tcp;
#   ttyUSB0 QEMU's usb-serial on an xHCI controller (an FTDI adapter for ftdi_sio), host end the
#           pseudo-terminal $vm_pty, held open here for the guest's whole life: QEMU unplugs
#           the adapter from the guest while nothing holds it;
#   ttyS2   when $vm_loop_port is set, a third isa-serial whose host end QEMU dials at that TCP
#           port on 127.0.0.1 (a loopback plug there, such as linesim's echo end).
# Always TCG: a stock kernel under KVM on these machines never gets past its decompressor,
# although /dev/kvm is there and QEMU's KVM start-up succeeds.
# The guest idles by polling (idle=poll): a halted emulated CPU must be woken by QEMU for each
# byte that comes in, about 0.4 ms of every reply's round trip under TCG. The CPU thread then
# keeps one host core busy while the guest runs.
# The sourcing script calls vm_boot DIR, then vm_run / vm_start / vm_wait / vm_monitor, and
# vm_stop at the end.

vm_now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# qemu_says REGEX DEADLINE: the first text matching REGEX that QEMU prints, once it has printed
# it; false (with what it printed on standard error) when it has not by DEADLINE or has ended.
qemu_says() {
    local said=
    while [[ -z $said ]] && (($(vm_now_ms) < $2)) && kill -0 "$vm_pid" 2>/dev/null; do
        said=$(grep -ao "$1" "$vm_dir/qemu.out" | head -1)
        [[ -n $said ]] || sleep 0.05
    done
    if [[ -z $said ]]; then
        echo "QEMU did not start: $(cat "$vm_dir/qemu.out")" >&2
        return 1
    fi
    echo "$said"
}

# vm_boot DIR BUILD: the guest started, its state in DIR; false (with the console on standard
# error) when it does not come up within VM_BOOT_SECONDS (60). Sets vm_pid, vm_pty, vm_tcp.
vm_boot() {
    vm_dir=$1
    local build=$2
    vm_jobs=0
    vm_console=$vm_dir/console.log
    mkdir -p "$vm_dir"
    rm -f "$vm_dir"/mon.{in,out}
    mkfifo "$vm_dir"/mon.{in,out}
    local -a loop=()
    [[ -z ${vm_loop_port:-} ]] ||
        loop=(-chardev "socket,id=s2,host=127.0.0.1,port=$vm_loop_port,nodelay=on" -serial chardev:s2)
    qemu-system-x86_64 -accel tcg -M pc -m 256 -nodefaults -display none -no-reboot \
        -kernel "$build/vm/vmlinuz" -initrd "$build/vm/initramfs.gz" \
        -append "console=ttyS0 quiet panic=-1 idle=poll" \
        -chardev pipe,id=mon,path="$vm_dir/mon" -mon chardev=mon,mode=readline \
        -chardev socket,id=con,host=127.0.0.1,port=0,server=on,wait=on -serial chardev:con \
        -chardev socket,id=s1,host=127.0.0.1,port=0,server=on,wait=off,nodelay=on \
        -serial chardev:s1 "${loop[@]}" \
        -device qemu-xhci,id=xhci -chardev pty,id=u1 \
        -device usb-serial,id=usb0,bus=xhci.0,chardev=u1 \
        >"$vm_dir/qemu.out" 2>&1 &
    vm_pid=$!
    # The monitor's pipe is read from the start: QEMU stops when it is full.
    cat "$vm_dir/mon.out" >"$vm_dir/monitor.log" &
    vm_readers=($!)
    exec {vm_monitor_fd}>"$vm_dir/mon.in"
    local deadline=$(($(vm_now_ms) + ${VM_BOOT_SECONDS:-60} * 1000))
    # The console is a TCP server that QEMU waits on before the guest starts, so that nothing
    # of it is lost.
    local console_port
    console_port=$(qemu_says 'waiting for connection on: disconnected:tcp:127\.0\.0\.1:[0-9]*' \
        "$deadline") || return 1
    console_port=${console_port##*:}
    exec {vm_console_fd}<>"/dev/tcp/127.0.0.1/$console_port"
    cat <&"$vm_console_fd" >"$vm_console" &
    vm_readers+=($!)
    vm_pty=$(qemu_says '/dev/pts/[0-9]*' "$deadline") || return 1
    # Held raw: between the program's runs nothing echoes the guest's bytes back to it.
    exec {vm_pty_fd}<>"$vm_pty"
    stty -F "$vm_pty" raw -echo
    while ! grep -q '^guest \(ready\|failed\)' "$vm_console" 2>/dev/null; do
        if (($(vm_now_ms) >= deadline)) || ! kill -0 "$vm_pid" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    if ! grep -q '^guest ready' "$vm_console"; then
        echo "the guest did not come up; its console:" >&2
        cat "$vm_console" "$vm_dir/qemu.out" >&2
        return 1
    fi
    # shellcheck disable=SC2034 # for the sourcing script: the guest's kernel and drivers
    vm_ready=$(grep -m1 '^guest ready' "$vm_console")
    vm_monitor "info chardev"
    vm_tcp=
    while [[ -z $vm_tcp ]] && (($(vm_now_ms) < deadline)); do
        vm_tcp=$(grep -ao '^s1: filename=disconnected:tcp:127\.0\.0\.1:[0-9]*' "$vm_dir/monitor.log" | head -1 | awk -F: '{ print $NF }')
        [[ -n $vm_tcp ]] || sleep 0.05
    done
    [[ -n $vm_tcp ]] || { echo "no TCP port in QEMU's monitor" >&2; return 1; }
}

# vm_monitor COMMAND: one line to QEMU's monitor; false when QEMU is gone.
vm_monitor() { kill -0 "$vm_pid" 2>/dev/null && printf '%s\n' "$1" >&"$vm_monitor_fd"; }

# vm_run COMMAND [SECONDS]: a shell command in the guest (its output in $vm_output), its exit
# status as the function's; 124 when it did not end within SECONDS (30).
vm_run() {
    local id=$BASHPID.$((++vm_jobs))
    vm_send "{ $1; } >/tmp/run.$id 2>&1; echo \"@@$id \$?\""
    vm_wait "$id" "${2:-30}"
    local status=$?
    vm_output=
    if ((status != 124)); then
        vm_send "cat /tmp/run.$id; echo \"@@$id.end\""
        vm_await "@@$id\\.end" 10 || return 124
        # shellcheck disable=SC2034 # for the sourcing script
        vm_output=$(vm_between "@@$id " "@@$id.end")
    fi
    return "$status"
}

# vm_start COMMAND: a shell command in the background in the guest, its output to
# /tmp/job.ID; sets vm_job to the ID for vm_wait.
vm_start() {
    vm_job=$BASHPID.$((++vm_jobs))
    vm_send "{ ( $1 ) >/tmp/job.$vm_job 2>&1 </dev/null; echo \"@@$vm_job \$?\"; } &"
}

# vm_wait ID SECONDS: the exit status of run or job ID; 124 when it did not end in time.
vm_wait() {
    vm_await "@@$1 [0-9]" "$2" || return 124
    return "$(grep -a "^@@$1 [0-9]" "$vm_console" | tail -1 | awk '{ print $2 }')"
}

vm_send() { kill -0 "$vm_pid" 2>/dev/null && printf '%s\n' "$1" >&"$vm_console_fd"; }

# vm_await PATTERN SECONDS: a console line that begins with PATTERN; false when none came.
vm_await() {
    local deadline=$(($(vm_now_ms) + $2 * 1000))
    until grep -aq "^$1" "$vm_console"; do
        (($(vm_now_ms) < deadline)) || return 1
        kill -0 "$vm_pid" 2>/dev/null || return 1
        sleep 0.02
    done
}

# The console's lines between the last line that begins with FROM and the next that begins
# with TO.
vm_between() {
    awk -v from="$1" -v to="$2" '
        index($0, from) == 1 { text = ""; inside = 1; next }
        index($0, to) == 1 { inside = 0; result = text }
        inside { text = text $0 "\n" }
        END { printf "%s", result }' "$vm_console"
}

vm_stop() {
    [[ -n ${vm_pid:-} ]] || return 0
    if kill -0 "$vm_pid" 2>/dev/null; then
        vm_monitor quit 2>/dev/null
        local _
        for _ in $(seq 50); do
            kill -0 "$vm_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$vm_pid" 2>/dev/null
    fi
    wait "$vm_pid" 2>/dev/null
    [[ -z ${vm_pty_fd:-} ]] || exec {vm_pty_fd}>&-
    exec {vm_console_fd}>&- {vm_monitor_fd}>&-
    kill "${vm_readers[@]}" 2>/dev/null
    wait "${vm_readers[@]}" 2>/dev/null
    vm_pid=
}
