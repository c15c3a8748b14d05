#!/usr/bin/perl
# Reads a wire trace of the Linux program (--trace) and checks both directions, byte for byte,
# against what a clean line must carry for the given files: from the sending end each file's
# block frames (numbered from 1, completed with 00h, the additive check byte, 15h) and EOT, in a
# batch each after its name frame and the end-of-batch frame last; from the receiving end NAK
# (repeated only before the first frame), ACK for every frame and EOT, and in a batch the NAK
# that asks for each name and each file's first block. A batch's files are taken in the order
# of the name frames on the line.
#   wirecheck.pl --from-pc|--to-pc [--batch] --trace TRACE FILE...
use strict;
use warnings;

my ($direction, $batch, $trace) = ('', 0, '');
my @files;
while (@ARGV) {
    my $arg = shift @ARGV;
    if ($arg eq '--from-pc' || $arg eq '--to-pc') { $direction = $arg }
    elsif ($arg eq '--batch') { $batch = 1 }
    elsif ($arg eq '--trace') { $trace = shift @ARGV }
    else { push @files, $arg }
}
die "usage: wirecheck.pl --from-pc|--to-pc [--batch] --trace TRACE FILE...\n"
    unless $direction && $trace && @files;
$batch ||= @files > 1;

# The two streams, from the trace's columns: the heading row says where dir, hex and text stand.
open my $in, '<', $trace or die "$trace: $!\n";
<$in>;
my $heading = <$in> // die "$trace: no heading\n";
my ($dir_at, $hex_at, $text_at) = map { index($heading, $_) } ('dir', 'hex', 'text');
my %stream = (TX => '', RX => '');
my $dir = '';
while (my $row = <$in>) {
    next if $row =~ /^\s*=/;
    my $d = substr($row, $dir_at, 2);
    $dir = $d if $d eq 'TX' || $d eq 'RX';
    my $hex = length($row) > $hex_at ? substr($row, $hex_at, $text_at - $hex_at) : '';
    $hex =~ s/\s+$//;
    next if $hex eq '';
    die "$trace: a row without a direction: $row" unless $dir;
    die "$trace: not hex: '$hex'\n" unless $hex =~ /^([0-9A-F]{2} )*[0-9A-F]{2}$/;
    $stream{$dir} .= pack('H*', join('', split / /, $hex));
}
# The Linux program received what the PC sent (--from-pc), or sent it.
my ($sent, $replies) = $direction eq '--from-pc' ? ($stream{RX}, $stream{TX}) : ($stream{TX}, $stream{RX});

sub slurp {
    open my $f, '<:raw', $_[0] or die "$_[0]: $!\n";
    local $/;
    return scalar(<$f>) // '';
}

sub check_byte { my $sum = 0; $sum += $_ for unpack('C*', $_[0]); return $sum % 256 }

sub blocks {
    my $data = shift;
    my $out = '';
    my $n = 1;
    for (my $at = 0; $at < length $data; $at += 128, $n = ($n + 1) % 256) {
        my $block = substr($data, $at, 128);
        $block .= "\0" x (128 - length $block);
        $out .= pack('CCC', 1, $n, 255 - $n) . $block . pack('CC', check_byte($block), 0x15);
    }
    return $out;
}

# The 8 + 3 name bytes of a file's base name.
sub name11 {
    my ($base) = $_[0] =~ m{([^/]+)$};
    my ($name, $ext) = split /\./, uc $base, 2;
    return sprintf('%-8s%-3s', $name, $ext // '');
}

my $expected = '';
my $expected_replies = '';
my @order = @files;
if ($batch) {
    my %by_name = map { name11($_) => $_ } @files;
    @order = ();
    my $at = 0;
    for (1 .. @files) {
        my $frame = substr($sent, $at, 15);
        my $file = length $frame == 15 ? $by_name{substr($frame, 2, 11)} : undef;
        last unless defined $file;
        push @order, $file;
        $at += 15 + length(blocks(slurp($file))) + 1;
    }
    die "the name frames on the line do not name the files: got " . scalar(@order) . " of "
        . scalar(@files) . "\n" unless @order == @files;
}
for my $file (@order) {
    my $frames = blocks(slurp($file));
    my $count = length($frames) / 133;
    if ($batch) {
        my $name = name11($file);
        $expected .= "\x02\$" . $name . pack('CC', check_byte($name), 0x04);
        $expected_replies .= "\x15\x06";
    }
    $expected .= $frames . "\x04";
    $expected_replies .= "\x15" . ("\x06" x ($count + 1));
}
if ($batch) {
    $expected .= "\x02%\x04";
    $expected_replies .= "\x15\x06";
}

my $failed = 0;
sub compare {
    my ($what, $got, $want) = @_;
    return if $got eq $want;
    my $at = 0;
    $at++ while $at < length $got && $at < length $want && substr($got, $at, 1) eq substr($want, $at, 1);
    printf STDERR "     %s: %d bytes, expected %d; first difference at byte %d: got %s, expected %s\n",
        $what, length $got, length $want, $at, unpack('H*', substr($got, $at, 8)),
        unpack('H*', substr($want, $at, 8));
    $failed = 1;
}
compare('frames from the sending end', $sent, $expected);
# NAKs before the first frame are the receiving end asking until the sender is there.
(my $asked = $replies) =~ s/^\x15+/\x15/;
compare('replies from the receiving end', $asked, $expected_replies);
exit $failed;
