#!/usr/bin/perl
# Usage: pe_imports.pl PROGRAM.exe
#
# What a 64-bit Windows program imports, one "KIND DLL FUNCTION" a line, the
# DLL in lower case: KIND "import" for the import table (loaded with the
# program), "delayed" for delayed imports (loaded on first use). An import by
# ordinal is named "#N". Exit status 1 when the file is not a PE32+ program.
#
# mingw-w64's delayed-import libraries leave the delay import directory of
# the header empty, so their descriptors are looked for in the sections
# themselves: 32 bytes on a 4-byte boundary, attributes 1 (addresses are
# RVAs), then the RVAs of a DLL's name, its handle, its address table and its
# name table, where the name reads as "NAME.dll" and every entry of the name
# table names a function.
use strict;
use warnings;

my $path = shift or die "usage: $0 PROGRAM.exe\n";
open(my $fh, '<:raw', $path) or die "$path: $!\n";
my $data = do { local $/; <$fh> };
close $fh;

sub bad { print STDERR "$path: $_[0]\n"; exit 1; }
length($data) > 0x40 or bad("too short for a PE file");
my $pe = unpack('V', substr($data, 0x3c, 4));
substr($data, $pe, 4) eq "PE\0\0" or bad("no PE signature");
my ($sections, $optsize) = unpack('v x12 v', substr($data, $pe + 6, 16));
my $opt = $pe + 24;
unpack('v', substr($data, $opt, 2)) == 0x20b or bad("not a PE32+ (64-bit) program");
my $image_size = unpack('V', substr($data, $opt + 56, 4));
my $dirs = unpack('V', substr($data, $opt + 108, 4));
my @section;
for my $i (0 .. $sections - 1) {
  my ($vsize, $va, $rawsize, $raw) = unpack('V4', substr($data, $opt + $optsize + 40 * $i + 8, 16));
  push @section, [$va, ($vsize > $rawsize ? $rawsize : $vsize), $raw, $rawsize];
}
# The file offset of an RVA, or undef when no section's data holds it.
sub offset {
  my ($rva) = @_;
  for my $s (@section) {
    return $s->[2] + $rva - $s->[0] if $rva >= $s->[0] && $rva < $s->[0] + $s->[1];
  }
  return undef;
}
sub string_at {  # string_at RVA: the NUL-terminated text there, or undef
  my $off = offset($_[0]);
  return undef unless defined $off;
  my $end = index($data, "\0", $off);
  return $end < 0 ? undef : substr($data, $off, $end - $off);
}
# The functions of a name table (64-bit entries up to a zero one), or undef
# when an entry is not a plausible name or ordinal.
sub names {
  my ($rva) = @_;
  my @names;
  while (1) {
    my $off = offset($rva);
    return undef unless defined $off && $off + 8 <= length $data;
    my ($lo, $hi) = unpack('V V', substr($data, $off, 8));
    last if $lo == 0 && $hi == 0;
    if ($hi & 0x80000000) {
      push @names, '#' . ($lo & 0xffff);
    } else {
      return undef if $hi != 0 || $lo >= $image_size;
      my $name = string_at($lo + 2);
      return undef unless defined $name && $name =~ /^[A-Za-z_?@][\w?@\$]*$/;
      push @names, $name;
    }
    $rva += 8;
    return undef if @names > 100000;
  }
  return \@names;
}

# The import table: 20-byte descriptors up to a zero one.
if ($dirs > 1) {
  my $rva = unpack('V', substr($data, $opt + 112 + 8, 4));
  while ($rva) {
    my $off = offset($rva);
    last unless defined $off;
    my ($lookup, undef, undef, $name_rva, $iat) = unpack('V5', substr($data, $off, 20));
    last if $name_rva == 0;
    my $dll = lc(string_at($name_rva) // '?');
    my $list = names($lookup || $iat) // [];
    print "import $dll $_\n" for @$list;
    print "import $dll\n" unless @$list;
    $rva += 20;
  }
}

# The delayed imports: the descriptors wherever they are.
my %seen;
while ($data =~ /\x01\0\0\0/g) {
  my $off = pos($data) - 4;
  next if $off % 4 || $off + 32 > length $data;
  my ($attr, $name_rva, $handle, $iat, $int) = unpack('V5', substr($data, $off, 20));
  next unless $name_rva && $handle && $iat && $int;
  next if grep { $_ >= $image_size } $name_rva, $handle, $iat, $int;
  my $dll = string_at($name_rva);
  next unless defined $dll && $dll =~ /^[\w.\-]+\.dll$/i;
  next if $seen{"$off"}++;
  my $list = names($int);
  next unless defined $list && @$list;
  print "delayed \L$dll\E $_\n" for @$list;
  pos($data) = $off + 32;
}
