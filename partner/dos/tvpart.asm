; TVPART.COM: the IBM PC's end of the TAVREN block protocol, on COM1 by polling.
;   TVPART S NAME|PATTERN|@LIST [BPS]     send one file, or a batch
;   TVPART R NAME|PATTERN [BPS]           receive one file, or a batch
; Build: nasm -f bin -o TVPART.COM tvpart.asm
        cpu     8086
        org     100h

SOH     equ     01h
STX     equ     02h
EOT     equ     04h
ACK     equ     06h
NAK     equ     15h
CAN     equ     18h
ESCKEY  equ     1Bh

; Waits in BIOS clock ticks (18.2 a second), so that they last as long on any PC.
FIRST_TICKS  equ 55             ; a frame's first byte: 3 s, then NAK again
NEXT_TICKS   equ 9              ; each further byte of a frame: 0.5 s
QUIET_TICKS  equ 2              ; a drain ends once the line is this quiet
RESEND_TICKS equ 6              ; an unanswered end of file or batch is sent again
RESENDS      equ 3
LINGER_TICKS equ 27             ; after the last ACK: answer a repeat of the last frame
GIVEUP_TICKS equ 1092           ; 60 s without a byte from the partner

; Exit codes (IF ERRORLEVEL), the same numbers as the Linux program's commands.
EX_OK     equ 0
EX_USAGE  equ 2
EX_REMOTE equ 3
EX_LOCAL  equ 4
EX_SILENT equ 5
EX_FILE   equ 6
EX_SYNC   equ 8

MAXFILES  equ 100
PATHLEN   equ 80

        section .bss
bss_begin:
        section .text

start:
        cld
        mov     di, bss_begin           ; DOS leaves this memory as it found it
        mov     cx, bss_end - bss_begin
        xor     al, al
        rep     stosb
        mov     [saved_sp], sp
        mov     ax, 2523h               ; Ctrl-C and Ctrl-Break: ignored, Escape cancels
        mov     dx, on_break
        int     21h
        mov     ax, 2524h               ; disk faults: failed at once, no prompt
        mov     dx, on_critical
        int     21h
        call    parse_args
        mov     ah, 1Ah                 ; the search data lives away from the command line
        mov     dx, dta
        int     21h
        call    uart_save
        mov     byte [uart_saved], 1
        call    uart_setup
        call    calibrate
        cmp     byte [mode], 'S'
        jne     .receive
        call    send_main
        jmp     .done
.receive:
        call    receive_main
.done:
        mov     al, [exit_code]
        xor     dx, dx
        jmp     quit

; Ends the program: AL the exit code, DX a message or 0. From any depth of calls.
quit:
        mov     sp, [saved_sp]
        mov     [exit_code], al
        push    dx
        call    close_file
        call    end_progress
        pop     dx
        test    dx, dx
        jz      .restore
        call    print
        call    newline
.restore:
        cmp     byte [uart_saved], 0
        je      .exit
        call    tx_flush
        call    uart_restore
.exit:
        mov     al, [exit_code]
        mov     ah, 4Ch
        int     21h

; The partner cancelled: CAN back, as every end answers a CAN.
remote_abort:
        mov     al, CAN
        call    tx
        mov     al, EX_REMOTE
        mov     dx, msg_remote
        jmp     quit

; Escape at the keyboard.
local_abort:
        mov     al, CAN
        call    tx
        mov     al, EX_LOCAL
        mov     dx, msg_local
        jmp     quit

partner_silent:
        mov     al, EX_SILENT
        mov     dx, msg_silent
        jmp     quit

; A file error in a transfer: AX the DOS error, SI the name; CAN tells the partner.
transfer_file_error:
        call    report_file_error
        mov     al, CAN
        call    tx
        mov     al, EX_FILE
        xor     dx, dx
        jmp     quit

on_break:
        iret

on_critical:
        mov     [cs:crit_code], di
        mov     byte [cs:crit_seen], 1
        mov     al, 3                   ; fail the call
        iret

; Closes the open transfer file, if any.
close_file:
        mov     bx, [handle]
        test    bx, bx
        jz      .none
        mov     ah, 3Eh
        int     21h
        mov     word [handle], 0
.none:
        ret

; CF set when Escape was pressed; any other key is dropped.
key_escape:
        mov     ah, 1
        int     16h
        jz      .none
        mov     ah, 0
        int     16h
        cmp     al, ESCKEY
        jne     key_escape
        stc
        ret
.none:
        clc
        ret

%include "args.inc"
%include "uart.inc"
%include "send.inc"
%include "receive.inc"
%include "names.inc"
%include "text.inc"

section .bss
saved_sp    resw 1
exit_code   resb 1
uart_saved  resb 1
mode        resb 1              ; 'S' or 'R'
batch       resb 1              ; 1 for a batch transfer
divisor     resw 1
handle      resw 1
crit_code   resw 1
crit_seen   resb 1
arg         resb PATHLEN + 2    ; the NAME, PATTERN or @LIST as given
cur_name    resb PATHLEN + 2    ; the file on the line now
name11      resb 11             ; its 8 + 3 name bytes
dta         resb 128
frame       resb 256            ; a frame as sent or received
bss_end:
